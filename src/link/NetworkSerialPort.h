#pragma once
// A serial line reached through a serial device server over TCP: raw ("tcp://HOST:PORT", the
// bytes pass unchanged both ways) or with the Telnet COM-port control ("rfc2217://HOST:PORT",
// which sets the line's speed, 8 data bits, no parity and 1 stop bit on the server). Waits
// sleep in the system until a byte or the deadline; a connection the server drops closes the
// port, as a hung-up line does.
#include "link/Clock.h"
#include "link/NetworkAddress.h"
#include "link/SerialPort.h"
#include "link/TelnetComPort.h"

#include <QAbstractSocket>
#include <QString>

#include <memory>

class QTcpSocket;

namespace quarvelta {

// Why a connection could not be made, as the messages tell it apart.
enum class ConnectFailure {
    NameNotResolved,    // the name service does not know the host
    NameLookupTimedOut, // the name service did not answer in time
    Refused,            // nothing accepts connections at that port
    NoRoute,            // the network or host cannot be reached
    TimedOut,           // no answer to the connection in time
    Other,
};
ConnectFailure ConnectFailureOf(QAbstractSocket::SocketError error);
// The description after "Cannot open ...: ", naming the host and port; systemText: the
// system's words for it, shown where they say more than the failure's kind.
QString DescribeConnectFailure(ConnectFailure failure, const NetworkAddress& address,
                               const QString& systemText);

class NetworkSerialPort final : public SerialPort {
public:
    // How long a connection (the name lookup included) and the COM-port option may take.
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kNegotiationTimeoutMs = 2000;
    // How long Close waits for the server to end the connection on its side.
    static constexpr int kCloseTimeoutMs = 500;

    // address: "tcp://..." or "rfc2217://..."; namedBy: the port number whose device it is,
    // for the messages (0: it was given as the device itself, --device).
    NetworkSerialPort(Clock& clock, QString address, int namedBy = 0);
    ~NetworkSerialPort() override;
    NetworkSerialPort(const NetworkSerialPort&) = delete;
    NetworkSerialPort& operator=(const NetworkSerialPort&) = delete;

    void SetPortNumber(int n) override { mPortNumber = n; }
    int PortNumber() const override { return mPortNumber; }
    void SetSettings(const QString& settings) override { mSettings = settings; }
    QString Settings() const override { return mSettings; }

    bool Open(PortError& error) override;
    void Close() override;
    bool IsOpen() const override { return mOpen; }

    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool Send(const QByteArray& bytes) override;
    bool WaitForByte(MonoTime deadline) override;
    bool OverNetwork() const override { return true; }

    // What the user should know although the port opened: the server refused the COM-port
    // option, or did not answer it (then the line is taken as raw TCP). The data still passes,
    // at the server's own speed. Empty when all went as asked.
    QString OpenNotice() const { return mNotice; }
    // The COM-port option as the server left it after the last Open.
    TelnetComPort::Option ComPortOption() const { return mTelnet.ComPortOption(); }

private:
    bool Connect(const NetworkAddress& address, PortError& error);
    bool Negotiate(const NetworkAddress& address, const ComPortLine& line, PortError& error);
    QString NoticeFor(const NetworkAddress& address, const ComPortLine& line) const;
    void EndConnection();
    // Takes what has come from the server (waiting up to waitMs for the first of it) into the
    // input, answering its Telnet commands; a dropped connection closes the port.
    void Pull(int waitMs);
    bool WriteAll(const QByteArray& bytes);
    qsizetype Unread() const { return mInput.size() - mReadPos; }
    PortError MakeError(int number, const QString& reason) const;

    Clock& mClock;
    QString mAddress;
    int mNamedBy = 0;
    int mPortNumber = 1;
    QString mSettings = QStringLiteral("9600,n,8,1");
    std::unique_ptr<QTcpSocket> mSocket;
    bool mOpen = false;
    bool mTelnetOn = false;
    TelnetComPort mTelnet;
    QByteArray mInput; // data bytes received, from mReadPos on not yet read
    qsizetype mReadPos = 0;
    QString mNotice;
};

} // namespace quarvelta
