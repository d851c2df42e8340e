#include "link/NetworkSerialPort.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif
#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#endif

namespace quarvelta {
namespace {

constexpr int kErrInvalidSettings = 380;
constexpr int kWriteTimeoutMs = 2000;
constexpr qsizetype kMaxServerWords = 80;
const QString kSource = QStringLiteral("QUARVELTA.NetworkPort");

struct LookupState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QHostInfo info;
};

// The addresses of a host within the time given. A host written as an address needs no
// lookup. The system's lookup cannot be cut short, so it runs on a thread of its own, which is
// left to end by itself when the name service does not answer in time.
bool Resolve(const QString& host, QDeadlineTimer deadline, QList<QHostAddress>& addresses,
             ConnectFailure& failure, QString& systemText) {
    if (QHostAddress literal; literal.setAddress(host)) {
        addresses = {literal};
        return true;
    }
    auto state = std::make_shared<LookupState>();
    std::thread([state, host] {
        QHostInfo info = QHostInfo::fromName(host);
        const std::lock_guard lock(state->mutex);
        state->info = std::move(info);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    if (!state->done.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()),
                              [&] { return state->finished; })) {
        failure = ConnectFailure::NameLookupTimedOut;
        return false;
    }
    addresses = state->info.addresses();
    if (state->info.error() != QHostInfo::NoError || addresses.isEmpty()) {
        failure = ConnectFailure::NameNotResolved;
        systemText = state->info.errorString();
        return false;
    }
    return true;
}

int ErrorNumberOf(ConnectFailure failure) {
    return failure == ConnectFailure::NameNotResolved ? kPortErrorNoDevice : kPortErrorUnavailable;
}

// What a server said before it closed the connection ("Port already in use"), as text.
QString ServerWords(const QByteArray& data) {
    QString words;
    for (char c : data.left(kMaxServerWords))
        words += (uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F) ? QChar::fromLatin1(c) : QChar(u' ');
    return words.simplified();
}

// The server answers the Telnet options this side refuses, and then the line settings, in
// two small packets; a server that holds the second until the first is acknowledged (ser2net
// does) would wait for the system's delayed acknowledgement, some 40 ms, on every opening.
// Linux acknowledges at once while asked to, which it forgets after a while: ask before each
// read of the negotiation.
void AcknowledgeAtOnce(QTcpSocket& socket) {
#ifdef Q_OS_LINUX
    const int on = 1;
    ::setsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(socket);
#endif
}

int MsLeft(MonoTime deadline, Clock& clock) {
    const MonoTime left = deadline - clock.Now();
    // Rounded up, so that a wait never ends just before its deadline and is repeated.
    return left > MonoTime::zero() ? int((left.count() + 999) / 1000) : 0;
}

} // namespace

ConnectFailure ConnectFailureOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return ConnectFailure::NameNotResolved;
    case QAbstractSocket::ConnectionRefusedError:
        return ConnectFailure::Refused;
    case QAbstractSocket::NetworkError:
        return ConnectFailure::NoRoute;
    case QAbstractSocket::SocketTimeoutError:
        return ConnectFailure::TimedOut;
    default:
        return ConnectFailure::Other;
    }
}

QString DescribeConnectFailure(ConnectFailure failure, const NetworkAddress& a,
                               const QString& systemText) {
    const QString seconds = QString::number(NetworkSerialPort::kConnectTimeoutMs / 1000);
    switch (failure) {
    case ConnectFailure::NameNotResolved:
        return QStringLiteral("the name \"%1\" cannot be resolved: check its spelling, or give "
                              "the device server's IP address.")
            .arg(a.host);
    case ConnectFailure::NameLookupTimedOut:
        return QStringLiteral("the name \"%1\" could not be resolved within %2 s (the name "
                              "service does not answer): give the device server's IP address.")
            .arg(a.host, seconds);
    case ConnectFailure::Refused:
        return QStringLiteral("the connection was refused: nothing accepts connections at %1 "
                              "port %2. Is the device server running, and is %2 the TCP port of "
                              "this serial line?")
            .arg(a.host)
            .arg(a.port);
    case ConnectFailure::NoRoute:
        return QStringLiteral("there is no route to %1 (%2): check the address, and that this "
                              "computer is on the device server's network.")
            .arg(a.host, systemText);
    case ConnectFailure::TimedOut:
        return QStringLiteral("no answer from %1 port %2 within %3 s: the device server may be "
                              "switched off or at another address, or a firewall drops "
                              "connections to TCP port %2.")
            .arg(a.host)
            .arg(a.port)
            .arg(seconds);
    case ConnectFailure::Other:
        break;
    }
    return systemText + u'.';
}

NetworkSerialPort::NetworkSerialPort(Clock& clock, QString address, int namedBy)
    : mClock(clock), mAddress(std::move(address)), mNamedBy(namedBy) {}

NetworkSerialPort::~NetworkSerialPort() {
    Close();
}

PortError NetworkSerialPort::MakeError(int number, const QString& reason) const {
    const QString what =
        mNamedBy > 0 ? QStringLiteral("%1 (port %2)").arg(mAddress).arg(mNamedBy) : mAddress;
    return {number, kSource, QStringLiteral("Cannot open %1: %2").arg(what, reason)};
}

bool NetworkSerialPort::Open(PortError& error) {
    if (mOpen) {
        error = MakeError(kPortErrorBusy, QStringLiteral("the port is already open."));
        return false;
    }
    mNotice.clear();
    mTelnet = TelnetComPort();
    const NetworkAddressParse parse = ParseNetworkAddress(mAddress);
    if (!parse.address) {
        error = MakeError(kPortErrorNoDevice, parse.why + u'.');
        return false;
    }
    const std::optional<ComPortLine> line = ComPortLineOf(mSettings);
    if (!line) {
        error = MakeError(kErrInvalidSettings,
                          QStringLiteral("invalid port settings \"%1\".").arg(mSettings));
        return false;
    }
    if (!Connect(*parse.address, error))
        return false;
    mInput.clear();
    mReadPos = 0;
    mTelnetOn = parse.address->kind == NetworkPortKind::Rfc2217;
    mOpen = true;
    if (mTelnetOn && !Negotiate(*parse.address, *line, error)) {
        Close();
        return false;
    }
    return true;
}

bool NetworkSerialPort::Connect(const NetworkAddress& a, PortError& error) {
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    QList<QHostAddress> addresses;
    ConnectFailure failure = ConnectFailure::Other;
    QString systemText;
    if (!Resolve(a.host, deadline, addresses, failure, systemText)) {
        error = MakeError(ErrorNumberOf(failure), DescribeConnectFailure(failure, a, systemText));
        return false;
    }
    // A name with several addresses (localhost: ::1 and 127.0.0.1) is tried address by
    // address while there is time.
    for (const QHostAddress& address : addresses) {
        mSocket = std::make_unique<QTcpSocket>();
        mSocket->connectToHost(address, a.port);
        const qint64 left = deadline.remainingTime();
        if (left > 0 && mSocket->waitForConnected(int(left))) {
            // One byte at a time each way: nothing may wait to be joined with the next.
            mSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            return true;
        }
        failure = mSocket->state() == QAbstractSocket::ConnectedState || left <= 0
                      ? ConnectFailure::TimedOut
                      : ConnectFailureOf(mSocket->error());
        systemText = mSocket->errorString();
        mSocket->abort();
        if (failure == ConnectFailure::TimedOut)
            break;
    }
    mSocket.reset();
    error = MakeError(ErrorNumberOf(failure), DescribeConnectFailure(failure, a, systemText));
    return false;
}

// The COM-port option and the line settings, before any data: a server that closes the
// connection at once holds the line for another client.
bool NetworkSerialPort::Negotiate(const NetworkAddress& a, const ComPortLine& line,
                                  PortError& error) {
    const QDeadlineTimer deadline(kNegotiationTimeoutMs);
    WriteAll(mTelnet.Start(line));
    for (;;) {
        const TelnetComPort::Option option = mTelnet.ComPortOption();
        if (option == TelnetComPort::Option::Refused ||
            (option == TelnetComPort::Option::Accepted && mTelnet.LineConfirmed()))
            break;
        AcknowledgeAtOnce(*mSocket);
        if (mSocket->bytesAvailable() == 0)
            mSocket->waitForReadyRead(int(deadline.remainingTime()));
        const QByteArray in = mSocket->readAll();
        if (const QByteArray reply = mTelnet.Receive(in, mInput); !reply.isEmpty())
            WriteAll(reply);
        if (mSocket->state() != QAbstractSocket::ConnectedState) {
            const QString words = ServerWords(mInput);
            error = MakeError(
                kPortErrorBusy,
                QStringLiteral("the device server closed the connection at once%1: another "
                               "program may be connected to this serial line (a server takes "
                               "one connection to a line at a time).")
                    .arg(words.isEmpty() ? QString()
                                         : QStringLiteral(", saying \"%1\"").arg(words)));
            return false;
        }
        if (deadline.hasExpired())
            break;
    }
    mNotice = NoticeFor(a, line);
    // A server that answers no Telnet at all is not one (a raw port): its bytes are data, FF
    // included, as over tcp://.
    if (mTelnet.ComPortOption() == TelnetComPort::Option::Asked)
        mTelnetOn = false;
    return true;
}

QString NetworkSerialPort::NoticeFor(const NetworkAddress& a, const ComPortLine& line) const {
    QString what;
    switch (mTelnet.ComPortOption()) {
    case TelnetComPort::Option::Accepted:
        return {};
    case TelnetComPort::Option::Refused:
        what = QStringLiteral("The device server at %1 refused the COM-port option (RFC 2217), "
                              "so the tool cannot set the serial line there.")
                   .arg(mAddress);
        break;
    default:
        what = QStringLiteral("The device server at %1 did not answer the COM-port option (RFC "
                              "2217) within %2 s, so the tool takes it as a raw TCP port: name it "
                              "tcp://%3:%4 instead.")
                   .arg(mAddress, QString::number(kNegotiationTimeoutMs / 1000), a.host)
                   .arg(a.port);
        break;
    }
    return what + QStringLiteral(" The data passes unchanged, at the speed set on the server: "
                                 "set its line to %1 bit/s, 8 data bits, no parity, 1 stop bit.")
                      .arg(line.speed);
}

void NetworkSerialPort::Close() {
    mOpen = false;
    mTelnetOn = false;
    mInput.clear();
    mReadPos = 0;
    if (!mSocket)
        return;
    EndConnection();
    mSocket->abort();
    mSocket.reset();
}

// This side says it is done and waits (briefly) until the server has closed its side too: a
// server lets go of its serial line only then, and refuses a connection that comes sooner
// ("Port already in use"), as the next Open's would when the link is opened again at once.
void NetworkSerialPort::EndConnection() {
    if (mSocket->state() != QAbstractSocket::ConnectedState)
        return;
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(mSocket->socketDescriptor()), SD_SEND);
#else
    ::shutdown(int(mSocket->socketDescriptor()), SHUT_WR);
#endif
    const QDeadlineTimer deadline(kCloseTimeoutMs);
    while (mSocket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        mSocket->waitForReadyRead(int(deadline.remainingTime()));
        mSocket->readAll(); // whatever still came is of no use now
    }
}

bool NetworkSerialPort::WriteAll(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return true;
    if (mSocket->write(bytes) != bytes.size())
        return false;
    // The socket only queues what is written until an event loop or a waitFor* call runs; the
    // board answers nothing before it has the byte, so hand it to the system now.
    mSocket->flush();
    while (mSocket->bytesToWrite() > 0)
        if (!mSocket->waitForBytesWritten(kWriteTimeoutMs))
            return false;
    return mSocket->state() == QAbstractSocket::ConnectedState;
}

void NetworkSerialPort::Pull(int waitMs) {
    if (!mOpen)
        return;
    if (mSocket->bytesAvailable() == 0)
        mSocket->waitForReadyRead(waitMs);
    const QByteArray in = mSocket->readAll();
    if (!in.isEmpty()) {
        if (mReadPos == mInput.size()) {
            mInput.clear();
            mReadPos = 0;
        }
        if (!mTelnetOn)
            mInput += in;
        else if (const QByteArray reply = mTelnet.Receive(in, mInput); !reply.isEmpty())
            WriteAll(reply);
    }
    // The server went away (killed, the network lost): the port closes, as a hung-up line's.
    if (mSocket->state() != QAbstractSocket::ConnectedState)
        Close();
}

int NetworkSerialPort::BytesWaiting() {
    if (Unread() == 0)
        Pull(0);
    return mOpen ? int(Unread()) : 0;
}

int NetworkSerialPort::ReadByte() {
    if (Unread() == 0)
        Pull(0);
    if (!mOpen || Unread() == 0)
        return -1;
    return uint8_t(mInput[mReadPos++]);
}

void NetworkSerialPort::DiscardInput() {
    Pull(0);
    mInput.clear();
    mReadPos = 0;
}

bool NetworkSerialPort::Send(const QByteArray& bytes) {
    if (!mOpen)
        return false;
    if (!WriteAll(mTelnetOn ? TelnetComPort::EncodeData(bytes) : bytes)) {
        Close();
        return false;
    }
    return true;
}

bool NetworkSerialPort::WaitForByte(MonoTime deadline) {
    for (;;) {
        if (!mOpen)
            return false;
        if (Unread() > 0)
            return true;
        const int ms = MsLeft(deadline, mClock);
        Pull(ms);
        if (mOpen && Unread() > 0)
            return true;
        if (ms == 0 || mClock.Now() >= deadline)
            return false;
    }
}

} // namespace quarvelta
