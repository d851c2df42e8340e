#include "link/QtSerialLink.h"

#include "link/PortDevices.h"
#include "link/PortPermission.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace quarvelta {
namespace {

constexpr int kErrInvalidSettings = 380;
constexpr int kErrNoDevice = kPortErrorNoDevice;
constexpr int kErrPortBusy = kPortErrorBusy;
constexpr int kErrPortUnavailable = kPortErrorUnavailable;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kEmptyLockGraceMs = 100;
const QString kSource = QStringLiteral("QUARVELTA.SerialPort");

struct LineSettings {
    qint32 speed = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// "9600,n,8,1": speed, parity letter, data bits, stop bits.
std::optional<LineSettings> ParseSettings(const QString& text) {
    const QStringList f = text.split(u',');
    if (f.size() != 4)
        return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.speed = f[0].trimmed().toInt(&ok);
    if (!ok || s.speed <= 0)
        return std::nullopt;
    const QString parity = f[1].trimmed().toLower();
    static const QString kParities = QStringLiteral("neoms");
    static constexpr QSerialPort::Parity kParityValues[] = {
        QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    if (parity.size() != 1 || !kParities.contains(parity))
        return std::nullopt;
    s.parity = kParityValues[kParities.indexOf(parity)];
    const int bits = f[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    s.dataBits = QSerialPort::DataBits(bits);
    const QString stop = f[3].trimmed();
    if (stop == u"1")
        s.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5")
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

#ifdef Q_OS_UNIX

int ErrorNumberFor(int systemError) {
    switch (systemError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return kErrNoDevice;
    case EBUSY:
        return kErrPortBusy;
    default:
        return kErrPortUnavailable;
    }
}

QString SystemText(int systemError) {
    return QString::fromLocal8Bit(std::strerror(systemError));
}

QString UserName() {
    const passwd* pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(getuid());
}

// The lock file QSerialPort takes for a device: LCK..<name below /dev with '/' as '_'>, in the
// first of these folders that it may write.
QStringList LockFileCandidates(const QString& device) {
    QString name = device;
    if (name.startsWith(u"/dev/"))
        name = name.mid(5);
    name.replace(u'/', u'_');
    QStringList paths;
    for (const QString& dir :
         {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
          QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"), QDir::tempPath()})
        paths << dir + QStringLiteral("/LCK..") + name;
    return paths;
}

// Who a lock file names: its first line is the holder's process number, its third (when there
// is one) the holder's host.
struct LockHolder {
    qint64 pid = 0;
    bool alive = false; // or on another host, which cannot be asked
};

std::optional<LockHolder> ReadLockHolder(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = f.read(1024).split('\n');
    LockHolder h;
    h.pid = lines.value(0).trimmed().toLongLong();
    const QString host = QString::fromLocal8Bit(lines.value(2).trimmed());
    h.alive = (h.pid > 0 && (kill(pid_t(h.pid), 0) == 0 || errno == EPERM)) ||
              (!host.isEmpty() && host != QSysInfo::machineHostName());
    return h;
}

// Whether the lock file names no running program: empty (its writer was killed before it could
// write its process number), without a number, or naming a process that is gone. A lock file
// being written this moment is empty for microseconds, so an empty one is looked at twice.
bool IsStaleLock(const QString& path) {
    std::optional<LockHolder> h = ReadLockHolder(path);
    if (h && h->pid <= 0 && QFileInfo(path).size() == 0) {
        QThread::msleep(kEmptyLockGraceMs);
        h = ReadLockHolder(path);
    }
    return h && !h->alive;
}

// Removes the stale lock files of the device (and a stale marker of a removal that was cut
// short), holding that marker's lock meanwhile as every remover of lock files does; true when
// one was removed. A lock that cannot be removed is described in *stuck.
bool RemoveStaleLocks(const QString& device, QString* stuck) {
    bool removed = false;
    for (const QString& path : LockFileCandidates(device)) {
        if (!QFileInfo::exists(path) || !IsStaleLock(path))
            continue;
        const QString marker = path + QStringLiteral(".rmlock");
        QLockFile removal(marker);
        if (!removal.tryLock(0) && IsStaleLock(marker) && QFile::remove(marker))
            removal.tryLock(0);
        if (!removal.isLocked())
            continue; // another program is removing it right now
        QFile lock(path);
        if (IsStaleLock(path) && !lock.remove() && lock.exists()) {
            *stuck = QStringLiteral("the lock file %1 was left by a program that is no longer "
                                    "running and cannot be removed (%2); delete it.")
                         .arg(path, lock.errorString());
            return false;
        }
        removed = true;
    }
    return removed;
}

// QSerialPort calls every refused lock a "permission error"; say who holds the port instead.
QString DescribeLockFailure(const QString& device) {
    for (const QString& path : LockFileCandidates(device)) {
        const std::optional<LockHolder> h = ReadLockHolder(path);
        if (h && h->alive)
            return QStringLiteral("the port is in use by another program (process %1 holds the "
                                  "lock file %2).")
                .arg(h->pid)
                .arg(path);
    }
    return QStringLiteral("no lock file can be created for the port (no writable lock folder "
                          "such as /var/lock).");
}

#endif

#ifdef Q_OS_LINUX

// Quiet by default; QT_LOGGING_RULES="quarvelta.serial.info=true" shows it.
Q_LOGGING_CATEGORY(lcSerial, "quarvelta.serial", QtWarningMsg)

// USB-serial adapters hold received bytes for a latency timer (16 ms by default) before they
// pass them on, which costs a one-byte-each-way protocol most of its speed; ask the driver to
// pass them at once. Ports without the request (a pseudo-terminal refuses it) work as before.
void RequestLowLatency(int fd, const QString& device) {
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) {
        qCInfo(lcSerial) << "low latency not available on" << device << ':' << std::strerror(errno);
        return;
    }
    if ((ss.flags & ASYNC_LOW_LATENCY) != 0)
        return;
    ss.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &ss) != 0)
        qCInfo(lcSerial) << "low latency refused on" << device << ':' << std::strerror(errno);
    else
        qCInfo(lcSerial) << "low latency set on" << device;
}

#endif

} // namespace

QString DescribeOpenFailure(const QString& device, int systemError) {
#ifdef Q_OS_UNIX
    const QString sys = SystemText(systemError);
    switch (systemError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("%1: the device does not exist (check the port number, or that the "
                              "adapter is plugged in).")
            .arg(sys);
    case EBUSY:
        return QStringLiteral("%1: another program is using the port.").arg(sys);
    case EACCES:
    case EPERM: {
        struct stat st {};
        if (stat(device.toLocal8Bit().constData(), &st) != 0)
            return QStringLiteral("%1: the user %2 may not use the device.").arg(sys, UserName());
        const passwd* pw = getpwuid(st.st_uid);
        const group* gr = getgrgid(st.st_gid);
        const DeviceOwnership owner{
            pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid),
            gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid),
            unsigned(st.st_mode & 07777)};
        // The rule matches the kernel's name, not a link such as /dev/serial/by-id/...
        const QFileInfo target(device);
        const QString name = target.canonicalFilePath().isEmpty()
                                 ? target.fileName()
                                 : QFileInfo(target.canonicalFilePath()).fileName();
        return sys + QStringLiteral(": ") + PermissionAdvice(name, owner, UserName());
    }
    default:
        return sys + u'.';
    }
#else
    Q_UNUSED(device);
    return QStringLiteral("system error %1.").arg(systemError);
#endif
}

QtSerialLink::QtSerialLink(Clock& clock, QString fixedDevice)
    : mClock(clock), mFixedDevice(std::move(fixedDevice)) {}

QtSerialLink::~QtSerialLink() {
    Close();
}

QString QtSerialLink::DeviceName() const {
    if (!mFixedDevice.isEmpty())
        return mFixedDevice;
    return mPortDevice.isEmpty() ? PortDevice(mPortNumber) : mPortDevice;
}

PortError QtSerialLink::MakeError(int number, const QString& reason) const {
    const QString what = mFixedDevice.isEmpty()
                             ? QStringLiteral("%1 (port %2)").arg(DeviceName()).arg(mPortNumber)
                             : DeviceName();
    return {number, kSource, QStringLiteral("Cannot open %1: %2").arg(what, reason)};
}

bool QtSerialLink::ApplySettings(PortError& error) {
    const std::optional<LineSettings> s = ParseSettings(mSettings);
    if (!s) {
        error = MakeError(kErrInvalidSettings,
                          QStringLiteral("invalid port settings \"%1\".").arg(mSettings));
        return false;
    }
    // DTR and RTS are left as the system sets them on opening: a pseudo-terminal refuses the
    // modem-control calls, and the board does not use them.
    mPort.setBaudRate(s->speed);
    mPort.setParity(s->parity);
    mPort.setDataBits(s->dataBits);
    mPort.setStopBits(s->stopBits);
    mPort.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

bool QtSerialLink::OpenDevice() {
    if (!mPort.open(QIODevice::ReadWrite))
        return false;
#ifdef Q_OS_LINUX
    RequestLowLatency(mPort.handle(), DeviceName());
#endif
    return true;
}

bool QtSerialLink::Open(PortError& error) {
    if (mPort.isOpen()) {
        error = MakeError(kErrPortBusy, QStringLiteral("the port is already open."));
        return false;
    }
    if (!ApplySettings(error))
        return false;
    mPort.setPortName(DeviceName());
    if (OpenDevice())
        return true;
    const QString qtReason = mPort.errorString();
    const bool lockRefused = mPort.error() == QSerialPort::PermissionError;
    mPort.clearError();
#ifdef Q_OS_UNIX
    // A lock file that names no running program was left by one that was killed: it goes,
    // and the port is tried once more.
    QString stuckLock;
    if (lockRefused && RemoveStaleLocks(DeviceName(), &stuckLock)) {
        if (OpenDevice())
            return true;
        mPort.clearError();
    }
    // QSerialPort loses the system's reason (and reports a held lock file as a permission
    // problem): try the device once more to learn why.
    const QByteArray path = DeviceName().toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        error = MakeError(ErrorNumberFor(e), DescribeOpenFailure(DeviceName(), e));
        return false;
    }
    const bool terminal = isatty(fd) != 0;
    ::close(fd);
    if (!terminal) {
        error = MakeError(kErrPortUnavailable,
                          QStringLiteral("%1: it is not a serial port.").arg(qtReason));
        return false;
    }
    if (lockRefused) {
        error = MakeError(kErrPortBusy,
                          stuckLock.isEmpty() ? DescribeLockFailure(DeviceName()) : stuckLock);
        return false;
    }
#else
    Q_UNUSED(lockRefused);
#endif
    error = MakeError(kErrPortUnavailable, qtReason + u'.');
    return false;
}

void QtSerialLink::Close() {
    if (mPort.isOpen())
        mPort.close();
    mPort.clearError();
}

void QtSerialLink::CheckLineLost() {
    switch (mPort.error()) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        // A hung-up peer or an unplugged adapter: the port stays "open" in QSerialPort and
        // every wait would return at once, so close it and let the link see a closed port.
        Close();
        break;
    default:
        mPort.clearError();
        break;
    }
}

void QtSerialLink::PullWaiting() {
    if (mPort.isOpen() && mPort.bytesAvailable() == 0) {
        mPort.waitForReadyRead(0);
        CheckLineLost();
    }
}

int QtSerialLink::BytesWaiting() {
    PullWaiting();
    return mPort.isOpen() ? int(mPort.bytesAvailable()) : 0;
}

int QtSerialLink::ReadByte() {
    PullWaiting();
    char c = 0;
    if (!mPort.isOpen() || !mPort.getChar(&c))
        return -1;
    return uint8_t(c);
}

void QtSerialLink::DiscardInput() {
    if (mPort.isOpen())
        mPort.clear(QSerialPort::Input);
}

bool QtSerialLink::Send(const QByteArray& bytes) {
    if (!mPort.isOpen())
        return false;
    if (mPort.write(bytes) != bytes.size()) {
        CheckLineLost();
        return false;
    }
    // QSerialPort only queues what is written until an event loop or a waitFor* call runs;
    // the board answers nothing before it has the byte, so hand it to the system now.
    mPort.flush();
    while (mPort.isOpen() && mPort.bytesToWrite() > 0) {
        if (!mPort.waitForBytesWritten(kWriteTimeoutMs)) {
            CheckLineLost();
            return false;
        }
    }
    return mPort.isOpen();
}

bool QtSerialLink::WaitForByte(MonoTime deadline) {
    for (;;) {
        if (!mPort.isOpen())
            return false;
        if (mPort.bytesAvailable() > 0)
            return true;
        const MonoTime left = deadline - mClock.Now();
        // Rounded up, so that a wait never ends just before its deadline and is repeated.
        const int ms = left > MonoTime::zero() ? int((left.count() + 999) / 1000) : 0;
        const bool ready = mPort.waitForReadyRead(ms);
        CheckLineLost();
        if (ready && mPort.bytesAvailable() > 0)
            return true;
        if (ms == 0 || mClock.Now() >= deadline)
            return false;
    }
}

} // namespace quarvelta
