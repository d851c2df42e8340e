#pragma once
#include "link/Clock.h"
#include "link/SerialPort.h"

#include <QSerialPort>
#include <QString>

namespace quarvelta {

// The real serial port: a tty (or a pseudo-terminal) through QSerialPort, raw 8N1 at the speed
// of the settings text, no flow control. Waits sleep in the system until a byte or the
// deadline; a hung-up line closes the port.
class QtSerialLink final : public SerialPort {
public:
    // fixedDevice, when given, is used whatever port number the link sets (--device).
    explicit QtSerialLink(Clock& clock, QString fixedDevice = {});
    ~QtSerialLink() override;
    QtSerialLink(const QtSerialLink&) = delete;
    QtSerialLink& operator=(const QtSerialLink&) = delete;

    void SetPortNumber(int n) override { mPortNumber = n; }
    int PortNumber() const override { return mPortNumber; }
    void SetSettings(const QString& settings) override { mSettings = settings; }
    QString Settings() const override { return mSettings; }

    bool Open(PortError& error) override;
    void Close() override;
    bool IsOpen() const override { return mPort.isOpen(); }

    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool Send(const QByteArray& bytes) override;
    bool WaitForByte(MonoTime deadline) override;

    // The device that Open uses: the fixed one, or the port number's.
    QString DeviceName() const;
    // The port number's device as the caller found it (the user's own device for the number
    // included), used in place of PortDevice(n); the messages still name the number.
    void SetPortDevice(QString device) { mPortDevice = std::move(device); }

private:
    bool ApplySettings(PortError& error);
    // Opens the device as it is set (with low latency asked for); false as QSerialPort says.
    bool OpenDevice();
    // Takes what the system already holds into QSerialPort's buffer, without waiting.
    void PullWaiting();
    // After a failed wait or transfer: a line that has gone away closes the port.
    void CheckLineLost();
    PortError MakeError(int number, const QString& reason) const;

    Clock& mClock;
    QString mFixedDevice;
    QString mPortDevice;
    int mPortNumber = 1;
    QString mSettings = QStringLiteral("9600,n,8,1");
    QSerialPort mPort;
};

// Why a device cannot be opened, in words, from the system's error number: missing, busy, or
// not permitted (who owns the device and what would let the user in, see PermissionAdvice).
// Unix only; elsewhere the reason text.
QString DescribeOpenFailure(const QString& device, int systemError);

} // namespace quarvelta
