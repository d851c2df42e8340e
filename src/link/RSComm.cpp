// RSComm: the link object, its settings file and the opening and closing of the connection.
#include "link/RSComm.h"
#include "link/AtomicSave.h"
#include "link/ErrorMessage.h"
#include "link/Prompts.h"
#include "link/RSCommObserved.h"

#include "link/ProgramPaths.h"
#include "link/Protocol.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quarvelta {
namespace {

constexpr int kErrTypeMismatch = 13;
constexpr int kErrPathAccess = 75;

} // namespace

RSComm::RSComm(Prompts& prompts, Clock& clock, QString programDir)
    : mPrompts(prompts), mClock(clock), mProgramDir(std::move(programDir)) {}

QString RSComm::CommSettingsFile() const {
    return CommSettingsPath(mProgramDir);
}

bool RSComm::WriteSettingsFile(QString& error) {
    const QString path = CommSettingsFile();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        mSettingsError = kErrPathAccess;
        error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    if (const std::optional<QString> problem = WriteTargetProblem(path)) {
        mSettingsError = kErrPathAccess;
        error = *problem;
        return false;
    }
    if (const std::optional<QString> why = SaveAtomically(
            path, QStringLiteral("%1,%2\r\n").arg(mPortNumber).arg(mPortSpeed).toLatin1())) {
        mSettingsError = kErrPathAccess;
        error = QStringLiteral("Cannot write %1: %2").arg(path, *why);
        return false;
    }
    return true;
}

// Reads port number and speed; a missing or empty file is (re)written with the defaults.
// Returns false with the error's description when the file cannot be read or holds no number.
// Values given on the command line stand in for the file's: the file is then read only for
// what they leave open, and never created or rewritten (the program folder may be read-only).
bool RSComm::ReadSettingsFile(QString& error) {
    const bool overridden = mPortOverride || mSpeedOverride;
    if (mPortOverride && mSpeedOverride)
        return true;
    // A system-wide default is only read: the defaults or a repair go to the user's file.
    const QString path = CommSettingsReadPath(mProgramDir);
    QFile f(path);
    // A device or FIFO reports size 0 too: it is refused, never taken for an empty file.
    if (const std::optional<QString> problem = ReadSourceProblem(path); problem && f.exists()) {
        mSettingsError = kErrPathAccess;
        error = *problem;
        return false;
    }
    if (!f.exists() || f.size() == 0)
        return overridden || WriteSettingsFile(error);
    if (!f.open(QIODevice::ReadOnly)) {
        mSettingsError = kErrPathAccess;
        error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    QByteArray raw = f.readLine(4096);
    // Some editors start a text file with a UTF-8 byte-order mark.
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    const QString line = QString::fromLatin1(raw).trimmed();
    if (line.isEmpty())
        return overridden || WriteSettingsFile(error);
    const qsizetype comma = line.indexOf(u',');
    bool ok = false;
    const qlonglong port = line.left(comma).trimmed().toLongLong(&ok);
    if (!ok && !mPortOverride) {
        mSettingsError = kErrTypeMismatch;
        error = QStringLiteral("Type mismatch: the port number in %1 is not a number").arg(path);
        return false;
    }
    if (ok)
        mPortNumber = int(std::clamp<qlonglong>(port, 1, 99));
    const qlonglong speed = comma < 0 ? 0 : LeadingNumber(line.mid(comma + 1).trimmed());
    mPortSpeed =
        (speed == 9600 || speed == 19200) ? QString::number(speed) : QStringLiteral("9600");
    return true;
}

void RSComm::InitializeRSComm(SerialPort& port) {
    mPortNumber = 1;
    mPortSpeed = QStringLiteral("9600");
    for (;;) {
        QString error;
        if (ReadSettingsFile(error)) {
            if (mPortOverride)
                mPortNumber = std::clamp(*mPortOverride, 1, 99);
            if (mSpeedOverride)
                mPortSpeed = *mSpeedOverride;
            if (port.IsOpen())
                port.Close();
            port.SetPortNumber(mPortNumber);
            port.SetSettings(mPortSpeed + QStringLiteral(",n,8,1"));
            CommObj = &port;
            InitFailed = false;
            return;
        }
        if (mPrompts.Ask(ErrorMessageText(mSettingsError, error),
                         QStringLiteral("RSComm InitializeRSComm"), PromptIcon::Error,
                         PromptButtons::RetryCancel) != PromptAnswer::Retry) {
            // Cancel leaves the user's file as it is.
            OnlineMode = false;
            InitFailed = true;
            return;
        }
        // Retry: the file is repaired with the values in effect, which the next read takes.
        if (!mPortOverride && !mSpeedOverride) {
            QString ignored;
            WriteSettingsFile(ignored);
        }
    }
}

void RSComm::OpenRSComm(SerialPort& port) {
    if (mInWaitHook)
        return; // the wait in progress needs the port as it is
    Guard busy(*this);
    InitializeRSComm(port);
    if (InitFailed)
        return;
    PortError error;
    bool opened = false;
    {
        // Ends before the message, so that a monitor shows why while the message is up.
        Observed op(*this, LinkOperation::Greeting, mObserver ? GreetingSubject(false) : QString());
        opened = port.Open(error);
        if (!opened) {
            op.EndedWith(LinkOutcome::PortNotOpened, error);
        } else {
            port.DiscardInput();
            LinkMode = 0;
            CommError = false;
            const int answer = ExchangeByte(protocol::kAttention, false, false);
            if (answer == protocol::kAcknowledge)
                op.Succeeded();
            else if (answer != protocol::kNoReply)
                op.EndedWith(LinkOutcome::WrongEcho);
        }
    }
    if (!opened) {
        mPrompts.Ask(ErrorMessageText(error.number, error.source, error.description),
                     QStringLiteral("Comm Port Error"), PromptIcon::Error, PromptButtons::Ok);
        CommError = true;
        OnlineMode = false;
        InitFailed = true;
        return;
    }
    OnlineMode = !CommError;
}

void RSComm::CloseRSComm() {
    if (mInWaitHook)
        return;
    Guard busy(*this);
    if (CommObj != nullptr && CommObj->IsOpen()) {
        if (!CommError) {
            Observed op(*this, LinkOperation::Greeting,
                        mObserver ? GreetingSubject(true) : QString());
            if (ExchangeByte(protocol::kAttention, false, false) != protocol::kNoReply)
                op.Succeeded();
        }
        CommObj->Close();
    }
    LinkMode = 0;
    OnlineMode = false;
}

QString RSComm::GreetingSubject(bool closing) const {
    return QStringLiteral("%1port %2 at %3")
        .arg(closing ? QStringLiteral("closing ") : QString())
        .arg(mPortNumber)
        .arg(mPortSpeed);
}

} // namespace quarvelta
