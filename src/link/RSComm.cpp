// RSComm: the link object, its settings file and the opening and closing of the connection.
#include "link/RSComm.h"

#include "link/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QStringLiteral("%1,%2\r\n").arg(mPortNumber).arg(mPortSpeed).toLatin1()) < 0 ||
        !f.commit()) {
        mSettingsError = kErrPathAccess;
        error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Reads port number and speed; a missing or empty file is (re)written with the defaults.
// Returns false with the error's description when the file cannot be read or holds no number.
bool RSComm::ReadSettingsFile(QString& error) {
    const QString path = CommSettingsFile();
    QFile f(path);
    if (!f.exists() || f.size() == 0)
        return WriteSettingsFile(error);
    if (!f.open(QIODevice::ReadOnly)) {
        mSettingsError = kErrPathAccess;
        error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    const QString line = QString::fromLatin1(f.readLine(4096)).trimmed();
    if (line.isEmpty())
        return WriteSettingsFile(error);
    const qsizetype comma = line.indexOf(u',');
    bool ok = false;
    const qlonglong port = line.left(comma).trimmed().toLongLong(&ok);
    if (!ok) {
        mSettingsError = kErrTypeMismatch;
        error = QStringLiteral("Type mismatch: the port number in %1 is not a number").arg(path);
        return false;
    }
    mPortNumber = int(std::clamp<qlonglong>(port, 1, 99));
    const qlonglong speed = comma < 0 ? 0 : LeadingNumber(line.mid(comma + 1).trimmed());
    mPortSpeed = (speed == 9600 || speed == 19200) ? QString::number(speed)
                                                   : QStringLiteral("9600");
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
        QString ignored;
        WriteSettingsFile(ignored);
        if (mPrompts.Ask(ErrorMessageText(mSettingsError, error), QStringLiteral("RSComm InitializeRSComm"),
                         PromptIcon::Error, PromptButtons::RetryCancel) != PromptAnswer::Retry) {
            OnlineMode = false;
            InitFailed = true;
            return;
        }
    }
}

void RSComm::OpenRSComm(SerialPort& port) {
    Guard busy(*this);
    InitializeRSComm(port);
    if (InitFailed)
        return;
    PortError error;
    if (!port.Open(error)) {
        mPrompts.Ask(ErrorMessageText(error.number, error.source, error.description),
                     QStringLiteral("Comm Port Error"), PromptIcon::Error, PromptButtons::Ok);
        CommError = true;
        OnlineMode = false;
        InitFailed = true;
        return;
    }
    port.DiscardInput();
    LinkMode = 0;
    CommError = false;
    ExchangeByte(kAttention, false, false);
    OnlineMode = !CommError;
}

void RSComm::CloseRSComm() {
    Guard busy(*this);
    if (CommObj != nullptr && CommObj->IsOpen()) {
        if (!CommError)
            ExchangeByte(kAttention, false, false);
        CommObj->Close();
    }
    LinkMode = 0;
    OnlineMode = false;
}

} // namespace quarvelta
