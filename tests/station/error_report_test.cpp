/*
 * Checks the error report and its crash-time handling. ErrorReportText builds the report with
 * carriage-return line breaks, FormatErrorReport writes it into a fixed buffer, and
 * InstallErrorReport hooks fatal signals and uncaught exceptions. Death tests run the faulting
 * functions in a child process and match the signal it dies from and what it prints to stderr. A
 * reporter script passed to InstallErrorReport receives the report in BOXPILOT_ERROR_REPORT.
 */
#include "station/error_report.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <stdexcept>

namespace bp {
namespace {

TEST(ErrorReport, TextLineByLine) {
    struct Case {
        ErrorReportInfo info;
        const char* expected;
    };
    // invalidAccess adds the Target Address line, which is shown even when the address is 0.
    ErrorReportInfo access;
    access.description = "Invalid memory access (segmentation fault)";
    access.code = SIGSEGV;
    access.codeAddress = 0x401A2F;
    access.invalidAccess = true;
    access.targetAddress = 0;
    ErrorReportInfo negative;
    negative.description = "x";
    // A negative code prints with its sign, and a code address wider than 32 bits prints in full
    // uppercase hex.
    negative.code = -1073741819;
    negative.codeAddress = 0xABCDEF0123;
    // With a source line set, the number replaces the "no line information" text, and the file
    // name follows on its own line.
    ErrorReportInfo withLine;
    withLine.description = "y";
    withLine.code = 8;
    withLine.sourceLine = 42;
    withLine.sourceFile = "main.cpp";
    const Case cases[] = {
        {access,
         "A program error was detected:\r\r"
         "Error Message:   Invalid memory access (segmentation fault)\r"
         "Error Code:      11\r"
         "Code Address:  0x401A2F\r"
         "Target Address:0x0\r"
         "Sourcecode line: no line information available\r"},
        {negative,
         "A program error was detected:\r\r"
         "Error Message:   x\r"
         "Error Code:      -1073741819\r"
         "Code Address:  0xABCDEF0123\r"
         "Sourcecode line: no line information available\r"},
        {withLine,
         "A program error was detected:\r\r"
         "Error Message:   y\r"
         "Error Code:      8\r"
         "Code Address:  0x0\r"
         "Sourcecode line: 42\r"
         "Sourcecode file: main.cpp\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorReportText(c.info).toStdString(), std::string(c.expected));
}

TEST(ErrorReport, SmallBufferIsCutAndTerminated) {
    char buffer[10];
    ErrorReportInfo info;
    // The report is cut to fit: 9 characters plus the terminating zero fill the 10-byte buffer.
    // The return value counts only the characters.
    EXPECT_EQ(FormatErrorReport(info, buffer, sizeof buffer), 9u);
    EXPECT_STREQ(buffer, "A program");
}

// The handlers run in a child process that the death test observes; volatile keeps the
// compiler from proving the faults away.
// Not instrumented by UBSan: in the sanitizer build it would stop at the null store before the
// signal the handler is meant to see.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull() {
    InstallErrorReport(QString());
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void ArithmeticError() {
    InstallErrorReport(QString());
    std::raise(SIGFPE);
}

void Throw() {
    throw std::runtime_error("configuration table broken");
}
// Calling through a volatile pointer keeps the compiler from seeing that the noexcept function
// throws. The escaping exception ends in std::terminate, hence the SIGABRT expected below.
void (*volatile g_throw)() = &Throw;

void ThrowThroughNoexcept() noexcept {
    InstallErrorReport(QString());
    g_throw();
}

TEST(ErrorReportDeathTest, FatalSignalsAndUncaughtExceptionsEndTheProgramWithTheReport) {
    // The threadsafe style re-executes the test binary for each child, so the handlers are
    // installed fresh each time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The stderr copy uses newlines where ErrorReportText uses carriage returns. 11, 8 and 6 are
    // the Linux numbers of SIGSEGV, SIGFPE and SIGABRT.
    EXPECT_EXIT(WriteThroughNull(), ::testing::KilledBySignal(SIGSEGV),
                "Error Code:      11\nCode Address:  0x[0-9A-F]+\nTarget Address:0x0\n");
    EXPECT_EXIT(ArithmeticError(), ::testing::KilledBySignal(SIGFPE),
                "Arithmetic error.*\nError Code:      8\nCode Address:  0x[0-9A-F]+\nSourcecode");
    EXPECT_EXIT(ThrowThroughNoexcept(), ::testing::KilledBySignal(SIGABRT),
                "Unhandled exception \\(std::runtime_error\\): configuration table broken\n"
                "Error Code:      6\nCode Address:  0x[1-9A-F]");
}

TEST(ErrorReportDeathTest, ReporterGetsTheReportInItsEnvironment) {
    // The forked child must see the same temporary folder as this process.
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString seen = dir.filePath(QStringLiteral("seen.txt"));
    const QString reporter = dir.filePath(QStringLiteral("reporter.sh"));
    {
        QFile script(reporter);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script copies the variable's value into seen.txt inside the temporary folder, which
        // the parent reads after the child has died.
        script.write("#!/bin/sh\nprintf '%s' \"$BOXPILOT_ERROR_REPORT\" > '" + seen.toUtf8() +
                     "'\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EXPECT_EXIT(
        {
            InstallErrorReport(reporter);
            std::raise(SIGBUS);
        },
        ::testing::KilledBySignal(SIGBUS), "bus error");
    QFile file(seen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray report = file.readAll();
    EXPECT_TRUE(
        report.startsWith("A program error was detected:\r\rError Message:   Invalid memory "
                          "access (bus error)\rError Code:      7\r"))
        << report.constData();
    // A signal sent by a process, not raised by a faulting access, has no target address.
    EXPECT_FALSE(report.contains("Target Address"));
}

}  // namespace
}  // namespace bp
