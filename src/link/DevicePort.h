#pragma once
// The port the programs give the link: the device of the port number (QUARVELTA_COM<n>, the
// device the user gave the number, or the usual device; see PortDevices.h), or the one device
// given on the command line, looked up afresh on every Open. A local device is opened as a
// serial port (QtSerialLink); a network address through a serial device server
// (NetworkSerialPort), so that nothing above the port knows the difference.
#include "link/Clock.h"
#include "link/PortDevices.h"
#include "link/SerialPort.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace quarvelta {

class NetworkSerialPort;
class Prompts;
class QtSerialLink;

class DevicePort final : public SerialPort {
public:
    // fixedDevice, when given, is used whatever port number the link sets (--device).
    // programDir: where the user's devices for the port numbers are read. notices, when
    // given, is told once per network address what the user should know although the port
    // opened (a server that refused the COM-port option).
    DevicePort(Clock& clock, QString fixedDevice, QString programDir, Prompts* notices);
    ~DevicePort() override;
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;

    void SetPortNumber(int n) override { mPortNumber = n; }
    int PortNumber() const override { return mPortNumber; }
    void SetSettings(const QString& settings) override { mSettings = settings; }
    QString Settings() const override { return mSettings; }

    bool Open(PortError& error) override;
    void Close() override;
    bool IsOpen() const override;

    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool Send(const QByteArray& bytes) override;
    bool WaitForByte(MonoTime deadline) override;
    bool OverNetwork() const override;

    // The device Open uses now: the fixed one, or the port number's.
    QString DeviceName() const;
    // The devices of the port numbers to use in place of the user's saved ones (Find Board
    // with the Comm Port window's devices before they are saved).
    void SetPortDevices(PortDeviceMap devices) { mGiven = std::move(devices); }

private:
    Clock& mClock;
    QString mFixedDevice;
    QString mProgramDir;
    Prompts* mNotices;
    std::optional<PortDeviceMap> mGiven;
    int mPortNumber = 1;
    QString mSettings = QStringLiteral("9600,n,8,1");
    std::unique_ptr<QtSerialLink> mLocal;
    std::unique_ptr<NetworkSerialPort> mNetwork;
    SerialPort* mActive = nullptr; // the one of the two the last Open used
    QSet<QString> mTold;           // the addresses whose notice was shown
};

} // namespace quarvelta
