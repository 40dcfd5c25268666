// The production serial line: a QSerialPort, with waits done by poll() on its descriptor so that
// a byte is taken the moment it arrives and a vanished device ends the wait at once.
#pragma once

#include "link/serial_line.h"

#include <QSerialPort>

namespace bp {

class QtSerialLine final : public SerialLine {
public:
    QtSerialLine();
    ~QtSerialLine() override;
    QtSerialLine(const QtSerialLine&) = delete;
    QtSerialLine& operator=(const QtSerialLine&) = delete;

    bool open(const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    std::int64_t write(const char* data, std::int64_t size) override;
    std::int64_t bytesAvailable() override;
    std::int64_t read(char* data, std::int64_t maxSize) override;
    bool waitForReadyRead(int msecs) override;

private:
    // Moves bytes the driver holds into the port's buffer, waiting up to `msecs` for the first.
    bool pull(int msecs);

    QSerialPort port_;
};

// How the line settings map onto QSerialPort; false for values the port cannot take.
// `stopbits` other than 1 and 2 mean one and a half, which only some platforms have; there the
// nearest setting is used and `approximated` is set.
struct QtLineSettings {
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    bool requestToSend = false;
    bool approximated = false;
};
bool MapLineSettings(const LineSettings& settings, QtLineSettings& out);

}  // namespace bp
