#include "platform/qt_serial_line.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <poll.h>
#include <cerrno>

namespace bp {

namespace {
// Debug lines (open failures, refused modem lines) are off unless asked for, as the port is
// opened twice a second.
Q_LOGGING_CATEGORY(lcLine, "boxpilot.line", QtInfoMsg)
}  // namespace

bool MapLineSettings(const LineSettings& s, QtLineSettings& out) {
    out = QtLineSettings{};
    switch (s.databits) {
        case 5:
            out.dataBits = QSerialPort::Data5;
            break;
        case 6:
            out.dataBits = QSerialPort::Data6;
            break;
        case 7:
            out.dataBits = QSerialPort::Data7;
            break;
        case 8:
            out.dataBits = QSerialPort::Data8;
            break;
        default:
            return false;
    }
    switch (s.parity) {
        case 0:
            out.parity = QSerialPort::NoParity;
            break;
        case 1:
            out.parity = QSerialPort::OddParity;
            break;
        case 2:
            out.parity = QSerialPort::EvenParity;
            break;
        case 3:
            out.parity = QSerialPort::MarkParity;
            break;
        case 4:
            out.parity = QSerialPort::SpaceParity;
            break;
        default:
            return false;
    }
    if (s.stopbits == 1) {
        out.stopBits = QSerialPort::OneStop;
    } else if (s.stopbits == 2) {
        out.stopBits = QSerialPort::TwoStop;
    } else {
#ifdef Q_OS_WIN
        out.stopBits = QSerialPort::OneAndHalfStop;
#else
        // termios knows one or two stop bits; two keeps a receiver that expects one and a half
        // in step, one would not.
        out.stopBits = QSerialPort::TwoStop;
        out.approximated = true;
#endif
    }
    switch (s.handshake) {
        case 0:
            out.flowControl = QSerialPort::NoFlowControl;
            break;
        case 1:
            out.flowControl = QSerialPort::NoFlowControl;
            out.requestToSend = true;
            break;
        case 2:
            out.flowControl = QSerialPort::HardwareControl;
            break;
        case 3:
            out.flowControl = QSerialPort::SoftwareControl;
            break;
        default:
            return false;
    }
    return s.baudrate > 0;
}

QtSerialLine::QtSerialLine() = default;

QtSerialLine::~QtSerialLine() {
    close();
}

bool QtSerialLine::open(const LineSettings& settings) {
    close();
    QtLineSettings mapped;
    if (!MapLineSettings(settings, mapped) || settings.portName.isEmpty())
        return false;
    static bool approximationLogged = false;
    if (mapped.approximated && !approximationLogged) {
        approximationLogged = true;
        qCInfo(lcLine, "%s: one and a half stop bits not available here, using two",
               qPrintable(settings.portName));
    }
    port_.setPortName(settings.portName);
    if (!port_.setBaudRate(settings.baudrate) || !port_.setDataBits(mapped.dataBits) ||
        !port_.setParity(mapped.parity) || !port_.setStopBits(mapped.stopBits) ||
        !port_.setFlowControl(mapped.flowControl))
        return false;
    // The port buffers everything the driver delivers; the exchanges bound what they read.
    port_.setReadBufferSize(0);
    if (!port_.open(QIODevice::ReadWrite)) {
        qCDebug(lcLine, "%s: %s", qPrintable(settings.portName), qPrintable(port_.errorString()));
        return false;
    }
    // Pseudo-terminals and some USB bridges refuse modem-line control; that is no reason to fail.
    if (mapped.flowControl != QSerialPort::HardwareControl &&
        !port_.setRequestToSend(mapped.requestToSend)) {
        qCDebug(lcLine, "%s: RTS not settable", qPrintable(settings.portName));
        port_.clearError();
    }
    return true;
}

void QtSerialLine::close() {
    if (port_.isOpen())
        port_.close();
}

bool QtSerialLine::isOpen() const {
    return port_.isOpen();
}

std::int64_t QtSerialLine::write(const char* data, std::int64_t size) {
    if (!port_.isOpen() || size < 0)
        return -1;
    if (size == 0)
        return 0;
    if (port_.write(data, size) != size)
        return -1;
    // Same budget a serial driver would give the write: 10 ms plus 100 ms per byte.
    const QDeadlineTimer deadline(10 + 100 * size);
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime())) ||
            deadline.hasExpired()) {
            if (port_.bytesToWrite() > 0)
                return -1;
        }
    }
    return size;
}

std::int64_t QtSerialLine::bytesAvailable() {
    pull(0);
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

std::int64_t QtSerialLine::read(char* data, std::int64_t maxSize) {
    if (!port_.isOpen())
        return -1;
    if (port_.bytesAvailable() < maxSize)
        pull(0);
    return port_.read(data, maxSize);
}

bool QtSerialLine::waitForReadyRead(int msecs) {
    return pull(msecs < 0 ? 0 : msecs);
}

bool QtSerialLine::pull(int msecs) {
    if (!port_.isOpen())
        return false;
    if (port_.bytesAvailable() > 0)
        return true;
    const QDeadlineTimer deadline(msecs);
    for (;;) {
        pollfd pfd{};
        pfd.fd = static_cast<int>(port_.handle());
        pfd.events = POLLIN;
        const int r = ::poll(&pfd, 1, static_cast<int>(deadline.remainingTime()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        if (pfd.revents & POLLIN) {
            port_.waitForReadyRead(0);
            if (port_.bytesAvailable() > 0)
                return true;
        }
        // Readable without data, or hung up: the device is gone (unplugged, simulator ended).
        // Closing ends every wait at once instead of spinning on a dead descriptor.
        qCDebug(lcLine, "%s: line dropped", qPrintable(port_.portName()));
        port_.close();
        return false;
    }
}

}  // namespace bp
