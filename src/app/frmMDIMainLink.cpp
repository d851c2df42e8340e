// The main window's side of seeing the link: the link monitor, the trace file and the change
// journal.
#include "app/frmMDIMain.h"
#include "data/ChangeRecorder.h"
#include "data/modUtility.h"
#include "link/DevicePort.h"
#include "link/ErrorMessage.h"
#include "link/LinkTrace.h"
#include "link/LinkTraceFile.h"
#include "link/Prompts.h"
#include "link/QtSerialLink.h"
#include "link/RSComm.h"
#include "windows/frmChangeJournal.h"
#include "windows/frmLinkMonitor.h"

#include <QTimer>

#include <algorithm>

namespace quarvelta {

void frmMDIMain::LinkMonitor() {
    if (mShutDown)
        return;
    if (mLinkMonitor.isNull()) {
        mLinkMonitor = new frmLinkMonitor(*mLinkTrace, mDialogs, mPrompts, this);
        // Over the lower part of the main window, so that the child window's top stays in view.
        const QRect main = geometry();
        mLinkMonitor->resize(std::min(mLinkMonitor->width(), main.width() - 40),
                             mLinkMonitor->height());
        mLinkMonitor->move(main.left() + 20,
                           std::max(main.top(), main.bottom() - mLinkMonitor->height() - 40));
    }
    mLinkMonitor->show();
    mLinkMonitor->raise();
    mLinkMonitor->activateWindow();
}

frmLinkMonitor* frmMDIMain::Monitor() const {
    return mLinkMonitor.data();
}

bool frmMDIMain::TraceTo(const QString& path, QString* error) {
    if (mTraceFile)
        mLinkTrace->RemoveSink(mTraceSink);
    mTraceFile = std::make_unique<LinkTraceFile>();
    if (!mTraceFile->Open(path, mLinkTrace->Now(), error)) {
        mTraceFile.reset();
        return false;
    }
    mTraceSink = mLinkTrace->AddSink([this](const LinkTraceLine& line) {
        if (!mTraceFile->Append(line))
            TraceFailed();
    });
    return true;
}

// Said once, after the operation that could not be written has ended: the message box must not
// open in the middle of an exchange.
void frmMDIMain::TraceFailed() {
    mLinkTrace->RemoveSink(mTraceSink);
    QTimer::singleShot(0, this, [this] {
        if (!mTraceFile)
            return;
        const QString why = mTraceFile->Failure();
        mTraceFile.reset();
        mPrompts.Tell(ErrorMessageText(75, why + QStringLiteral("\r\nThe trace stops here.")),
                      QStringLiteral("QUARVELTA Trace"), PromptIcon::Information);
    });
}

frmChangeJournal* frmMDIMain::JournalWindow() const {
    return mChangeJournal.data();
}

void frmMDIMain::ChangeJournalWindow() {
    if (mShutDown)
        return;
    if (mChangeJournal.isNull())
        mChangeJournal = new frmChangeJournal(*this, mChangeRecorder->Journal().Path(), this);
    else
        mChangeJournal->Reload();
    mChangeJournal->show();
    mChangeJournal->raise();
    mChangeJournal->activateWindow();
}

void frmMDIMain::InstallChangeJournal() {
    ChangeRecorder::Context context;
    context.port = [this]() -> QString {
        // The device (a local one or a network address) names the controller as a fleet file
        // does; the port number only when there is no device.
        if (const auto* device = dynamic_cast<const DevicePort*>(gCommPort))
            return device->DeviceName();
        if (const auto* serial = dynamic_cast<const QtSerialLink*>(gCommPort))
            return serial->DeviceName();
        return QString::number(gRSComm->PortNumber());
    };
    context.workingSet = [this]() -> const DataSet* { return &mU.gDataSet; };
    mChangeRecorder =
        std::make_unique<ChangeRecorder>(ChangeJournal(DefaultChangeJournalPath()), context);
    // Said once, after the write that could not be recorded has ended.
    mChangeRecorder->SetFailureNotice([this](const QString& path, const QString& why) {
        QTimer::singleShot(0, this, [this, path, why] {
            mPrompts.Tell(QStringLiteral("The change journal %1 cannot be written (%2).\r\nThe "
                                         "values are written to the controller all the same, "
                                         "but not recorded.")
                              .arg(path, why),
                          QStringLiteral("QUARVELTA Change Journal"), PromptIcon::Warning);
        });
    });
    mChangeRecorder->Install(*gRSComm);
}

} // namespace quarvelta
