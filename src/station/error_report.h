// The program error report: what the program shows when it meets an unexpected error (a fatal
// signal or an exception nobody caught), after which it ends at once.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace bp {

struct ErrorReportInfo {
    const char* description = "";      // what went wrong, in words
    std::int32_t code = 0;             // the signal number (SIGABRT for an uncaught exception)
    std::uintptr_t codeAddress = 0;    // the failing instruction
    bool invalidAccess = false;        // a memory access failed: the target line is added
    std::uintptr_t targetAddress = 0;  // the address whose access failed
    int sourceLine = 0;                // 0 when the build records no line information
    const char* sourceFile = nullptr;
};

// Writes the report, each line ended with CR, into `buffer` (always NUL-terminated, cut to
// fit) and returns its length. It neither allocates nor locks, so a signal handler may call it.
std::size_t FormatErrorReport(const ErrorReportInfo& info, char* buffer, std::size_t size);
QString ErrorReportText(const ErrorReportInfo& info);

// A crashed process cannot safely run a window, so the report is shown by a new instance of the
// program started with the report in this environment variable.
inline constexpr char kErrorReportVariable[] = "BOXPILOT_ERROR_REPORT";

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and std::terminate. Each
// writes the report to standard error, runs `reporter` (normally the program itself) with the
// report in kErrorReportVariable and waits for it, then ends the process with the original
// signal. An empty `reporter` only writes to standard error.
void InstallErrorReport(const QString& reporter);

}  // namespace bp
