/*
 * Formats and shows a fixed-layout error report when the process meets a fatal signal or
 * std::terminate, then ends the process. InstallErrorReport copies the reporter path into static
 * storage, sets an alternate signal stack and points both kinds of failure at handlers. Each
 * handler fills an ErrorReportInfo and calls ReportAndEnd. ReportAndEnd formats the report into
 * static buffers through ReportWriter, writes a newline version to standard error, runs the
 * reporter with the report in its environment and re-raises the signal. The shared flag
 * g_reporting keeps any later failure from producing a second report.
 */
#include "station/error_report.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

extern char** environ;

namespace bp {

namespace {

// Appends to a fixed buffer without allocating; text that does not fit is cut.
class ReportWriter {
public:
    // The buffer always holds a terminated string: a non-empty buffer starts empty, and put writes
    // a terminator after each character.
    ReportWriter(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {
        if (size_ > 0)
            buffer_[0] = '\0';
    }
    void text(const char* s) {
        while (s && *s)
            put(*s++);
    }
    // Negation goes through the unsigned type, so even the most negative value prints: its
    // magnitude 9223372036854775808 fits a uint64_t. Digits are gathered lowest first and emitted
    // in reverse, so -42 collects '2' and '4', then puts "-42".
    void decimal(std::int64_t value) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        std::uint64_t magnitude =
            negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            put('-');
        while (n > 0)
            put(digits[--n]);
    }
    // Upper-case hex without leading zeros. The do-while makes 0 print as "0", and two digits per
    // byte cover every nibble.
    void hex(std::uintptr_t value) {
        char digits[2 * sizeof(value)];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n > 0)
            put(digits[--n]);
    }
    // Lines end with CR alone; ReportAndEnd turns these into newlines for the console copy.
    void line() { put('\r'); }
    std::size_t length() const { return length_; }

private:
    // One byte is kept for the terminator, so a buffer of size N holds at most N-1 characters.
    // With size 0 nothing is ever written.
    void put(char c) {
        if (length_ + 1 >= size_)
            return;
        buffer_[length_++] = c;
        buffer_[length_] = '\0';
    }
    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
};

// Everything the handlers use is prepared at installation: inside a handler nothing may
// allocate.
constexpr std::size_t kReportSize = 4096;
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kMaxEnvironment = 1024;
char g_reporter[kPathSize];
char g_report[kReportSize];
char g_console[kReportSize];
// Room for the variable name, '=' and a full-sized report.
char g_variable[sizeof(kErrorReportVariable) + 1 + kReportSize];
// Holds up to kMaxEnvironment inherited entries, plus the report variable and the terminating null
// pointer.
char* g_environment[kMaxEnvironment + 2];
char g_description[512];
alignas(16) char g_alternateStack[64 * 1024];
// Set once a handler starts reporting; both handlers read it to end at once instead of reporting a
// second failure.
volatile sig_atomic_t g_reporting = 0;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char* SignalDescription(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "Invalid memory access (segmentation fault)";
        case SIGBUS:
            return "Invalid memory access (bus error)";
        case SIGFPE:
            return "Arithmetic error (division by zero or overflow)";
        case SIGILL:
            return "Illegal instruction";
        case SIGABRT:
            return "Program aborted";
        default:
            return "Fatal signal";
    }
}

// Retries writes interrupted by signals and continues after partial writes. Any other error, or a
// zero-byte write, gives up silently.
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Shows the report (console and reporter) and ends the process with `signal`. Async-signal-safe.
[[noreturn]] void ReportAndEnd(const ErrorReportInfo& info, int signal) {
    const std::size_t length = FormatErrorReport(info, g_report, sizeof g_report);

    // Each CR becomes a newline, and the copy stops one byte short of the buffer so it can always
    // be terminated.
    std::size_t i = 0;
    for (; i < length && i + 1 < sizeof g_console; ++i)
        g_console[i] = g_report[i] == '\r' ? '\n' : g_report[i];
    g_console[i] = '\0';
    WriteAll(STDERR_FILENO, g_console, i);

    // With an empty reporter path, only standard error gets the report.
    if (g_reporter[0] != '\0') {
        ReportWriter variable(g_variable, sizeof g_variable);
        variable.text(kErrorReportVariable);
        variable.text("=");
        variable.text(g_report);
        std::size_t n = 0;
        // Copies the environment except entries whose text begins with the variable's name, so the
        // child sees exactly one report variable. Entries beyond kMaxEnvironment are dropped.
        for (char** e = environ; e && *e && n < kMaxEnvironment; ++e)
            if (std::strncmp(*e, kErrorReportVariable, sizeof kErrorReportVariable - 1) != 0)
                g_environment[n++] = *e;
        g_environment[n++] = g_variable;
        g_environment[n] = nullptr;

        // The child replaces itself with the reporter, and if execve fails it leaves with 127
        // through _exit, skipping this process's cleanup. The parent waits for the reporter to
        // end, retrying waits cut short by signals. A failed fork goes straight to ending.
        const pid_t child = ::fork();
        if (child == 0) {
            char* argv[] = {g_reporter, nullptr};
            ::execve(g_reporter, argv, g_environment);
            ::_exit(127);
        }
        if (child > 0) {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // Die of the original signal, so the exit status and a core dump tell what happened.
    ::signal(signal, SIG_DFL);
    // Inside the signal handler the handled signal is blocked, because the action sets no
    // SA_NODEFER. It must be unblocked for raise to reach the default action. _exit with 128 +
    // signal runs only if raise returns.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Reads the interrupted instruction pointer from the saved machine context. On other architectures
// the report shows address 0.
std::uintptr_t InstructionAddress(void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    // A second error while reporting ends the process without another report.
    if (g_reporting) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        ::_exit(128 + signal);
    }
    g_reporting = 1;
    ErrorReportInfo report;
    report.description = SignalDescription(signal);
    report.code = signal;
    report.codeAddress = InstructionAddress(context);
    // Only a fault the kernel raised has an address; one sent by kill() carries a process id.
    if ((signal == SIGSEGV || signal == SIGBUS) && info && info->si_code > 0) {
        report.invalidAccess = true;
        report.targetAddress = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
    }
    ReportAndEnd(report, signal);
}

// The first return address after the C++ runtime's frames that called the terminate handler:
// where the exception left the program's code.
std::uintptr_t ThrowingAddress() {
    // Starts from index 1, skipping this function's own frame, and looks at no more than 32
    // frames. Frames in libstdc++ or libgcc mark the runtime, and the first frame outside it after
    // them is returned. The result is 0 when no such frame appears, for example when dladdr names
    // no file.
    void* frames[32];
    const int count = ::backtrace(frames, 32);
    bool inRuntime = false;
    for (int i = 1; i < count; ++i) {
        Dl_info where{};
        const bool runtime =
            ::dladdr(frames[i], &where) && where.dli_fname &&
            (std::strstr(where.dli_fname, "libstdc++") || std::strstr(where.dli_fname, "libgcc"));
        if (runtime)
            inRuntime = true;
        else if (inRuntime)
            return reinterpret_cast<std::uintptr_t>(frames[i]);
    }
    return 0;
}

void OnTerminate() {
    // A terminate during a report ends at once, with the exit status SIGABRT would give, without
    // raising anything.
    if (g_reporting)
        std::_Exit(128 + SIGABRT);
    ReportWriter description(g_description, sizeof g_description);
    description.text("Unhandled exception");
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        // The demangled name is used when __cxa_demangle reports success, otherwise the raw name.
        // Its malloc'd result is freed right after copying into the fixed buffer.
        char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        description.text(" (");
        description.text(status == 0 && name ? name : type->name());
        description.text(")");
        std::free(name);
        try {
            // Rethrowing the current exception is what gives access to what(). Exceptions not
            // derived from std::exception keep only their type in the description.
            throw;
        } catch (const std::exception& e) {
            description.text(": ");
            description.text(e.what());
        } catch (...) {
        }
    } else {
        description.text(": std::terminate called without an active exception");
    }
    ErrorReportInfo report;
    report.description = g_description;
    report.code = SIGABRT;
    report.codeAddress = ThrowingAddress();
    // The flag is set only now, so a fatal signal raised while the description was built is still
    // reported by the signal handler.
    g_reporting = 1;
    ReportAndEnd(report, SIGABRT);
}

}  // namespace

// Target Address appears only for a failed memory access, and the source lines only when both line
// and file are set. For codeAddress 0x1A2B the line reads "Code Address:  0x1A2B".
std::size_t FormatErrorReport(const ErrorReportInfo& info, char* buffer, std::size_t size) {
    ReportWriter out(buffer, size);
    out.text("A program error was detected:");
    out.line();
    out.line();
    out.text("Error Message:   ");
    out.text(info.description);
    out.line();
    out.text("Error Code:      ");
    out.decimal(info.code);
    out.line();
    out.text("Code Address:  0x");
    out.hex(info.codeAddress);
    out.line();
    if (info.invalidAccess) {
        out.text("Target Address:0x");
        out.hex(info.targetAddress);
        out.line();
    }
    if (info.sourceLine > 0 && info.sourceFile) {
        out.text("Sourcecode line: ");
        out.decimal(info.sourceLine);
        out.line();
        out.text("Sourcecode file: ");
        out.text(info.sourceFile);
        out.line();
    } else {
        out.text("Sourcecode line: no line information available");
        out.line();
    }
    return out.length();
}

// Uses the same size as the handlers' report buffer, so this text is cut at the same length as the
// report they show.
QString ErrorReportText(const ErrorReportInfo& info) {
    char buffer[kReportSize];
    const std::size_t length = FormatErrorReport(info, buffer, sizeof buffer);
    return QString::fromUtf8(buffer, static_cast<qsizetype>(length));
}

// Paths longer than kPathSize - 1 bytes are cut. An empty path leaves g_reporter empty, so only
// standard error is written.
void InstallErrorReport(const QString& reporter) {
    const QByteArray path = reporter.toLocal8Bit();
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(path.size()), kPathSize - 1);
    std::memcpy(g_reporter, path.constData(), n);
    g_reporter[n] = '\0';

    // A stack overflow is reported too: the handler runs on a stack of its own.
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    // SA_ONSTACK makes the handler run on the stack registered above. The mask stays empty, so
    // other signals are not blocked during it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(&OnTerminate);
    // Resolved now so that the first backtrace() in a handler does not load libgcc.
    void* warmUp[1];
    ::backtrace(warmUp, 1);
}

}  // namespace bp
