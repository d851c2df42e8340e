#include "app/frmMDIMain.h"

#include "app/uiCompareCommands.h"
#include "app/uiReportCommands.h"
#include "data/ChangeRecorder.h"
#include "data/SetupFile.h"
#include "data/modUtility.h"
#include "link/LinkTrace.h"
#include "link/LinkTraceFile.h"
#include "link/ProgramPaths.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "report/modReport.h"
#include "ui/BackgroundUpdate.h"
#include "ui/LinkScheduler.h"
#include "ui/RefreshDriver.h"
#include "ui/uiControlNames.h"
#include "ui/uiHelpViewer.h"
#include "ui/uiRefreshingWindow.h"
#include "windows/frmChangeJournal.h"
#include "windows/frmColorControl.h"
#include "windows/frmData.h"
#include "windows/frmDisplayIO.h"
#include "windows/frmLinkMonitor.h"
#include "windows/frmMain.h"
#include "windows/frmSetup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStatusBar>

namespace quarvelta {
namespace {

// A status-bar panel that reports clicks.
class PanelLabel final : public QLabel {
public:
    PanelLabel(const QString& key, const QString& text, QWidget* parent) : QLabel(text, parent) {
        setObjectName(key);
        setFrameStyle(QFrame::NoFrame);
        setContentsMargins(6, 0, 6, 0);
    }
    std::function<void()> onClick;

protected:
    // A click is a press and a release inside the panel, as with a button.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

frmMDIMain::frmMDIMain(const ShellServices& s, QWidget* parent)
    : QMainWindow(parent), mPrompts(s.prompts), mDialogs(s.dialogs), gCommPort(&s.port),
      mU(s.utility), mReport(s.report) {
    setObjectName(QStringLiteral("frmMDIMain"));
    setWindowTitle(QString::fromLatin1(modUtility::kBaseCaption));
    resize(1024, 720);
    mArea = new QMdiArea(this);
    mArea->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mArea);
    BuildMenus();
    MenuItem(QStringLiteral("mnuEditPasscode"))->setEnabled(false); // online only: SetCommMode
    BuildStatusBar();
    qApp->installEventFilter(new HelpKeyFilter([this](QWidget* w) { ContextHelp(w); }, this));

    // Start-up, in its order.
    mHelpFile = ProgramFilePath(mU.ProgramDir(), QStringLiteral("Help/QUARVELTA.html"));
    gRSComm = std::make_unique<RSComm>(mPrompts, s.clock, mU.ProgramDir());
    gRSComm->SetWaitHook([this](bool waiting) { LinkWaiting(waiting); });
    InstallChangeJournal();
    mScheduler = new LinkScheduler(*gRSComm, this);
    mScheduler->Provide(*this); // the dialogs the main window opens find it too
    mBackgroundClient = mScheduler->Add(*this, [this] { BackgroundUpdate(); });
    mLinkTrace = std::make_unique<LinkTrace>(s.clock);
    mLinkTrace->Watch(*gRSComm);
    SetChildWindow(0, [](ShellContext& s) -> QWidget* { return new frmMain(s); });
    SetChildWindow(1, [](ShellContext& s) -> QWidget* { return new frmSetup(s); });
    SetChildWindow(2, [](ShellContext& s) -> QWidget* { return new frmData(s); });
    SetChildWindow(3, [](ShellContext& s) -> QWidget* { return new frmColorControl(s); });
    SetChildWindow(4, [](ShellContext& s) -> QWidget* { return new frmDisplayIO(s); });
    WindowSwitch(0);
    mU.InitDataSets();
    mReport.SetReportDefaults();
    mU.gFileNamePath = QDir(mU.ProgramDir().isEmpty() ? QStringLiteral(".") : mU.ProgramDir())
                           .absoluteFilePath(QStringLiteral("*.sdt"));
    mFiles = std::make_unique<SetupFileCommands>(mU, mPrompts, mDialogs);
    mFiles->SetCaptionSink([this](const QString& c) { ShowCaption(c); });
    mFiles->FileNew();
    mReports = std::make_unique<ReportCommands>(*this, this);
    mCompare = std::make_unique<CompareCommands>(*this, this);
    mLoaded = true;

    // A child of the window, so that it is found by its name like every other control.
    mBackgroundTimer.setParent(this);
    mBackgroundTimer.setObjectName(QStringLiteral("tmrBackgroungUpdate"));
    mBackgroundTimer.setInterval(kBackgroundIntervalMs);
    connect(&mBackgroundTimer, &QTimer::timeout, this, &frmMDIMain::BackgroundTimerTick);
    mBackgroundTimer.start();
}

frmMDIMain::~frmMDIMain() {
    // The child windows hold the link, and the monitor the link's trace: they go first.
    for (int i = 0; i < kChildCount; ++i)
        delete mChildForms[size_t(i)].data();
    delete mLinkMonitor.data();
    delete mChangeJournal.data();
}

void frmMDIMain::ShowCaption(const QString& caption) {
    mCaption = caption;
    setWindowTitle(caption);
}

// --- Status bar ---

void frmMDIMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbrMain"));
    bar->setSizeGripEnabled(true);
    // The four panels share one strip with one line between two panels (item frames of the
    // status bar itself would double every boundary and leave a gap before the permanent ones).
    auto* strip = new QWidget(bar);
    strip->setObjectName(QStringLiteral("sbrMainPanels"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* status =
        new PanelLabel(QStringLiteral("STATUS"), QStringLiteral("System Message:"), strip);
    auto* mode = new PanelLabel(QStringLiteral("MODE"), QStringLiteral("OFFLINE"), strip);
    auto* date = new PanelLabel(QStringLiteral("DATE"), QString(), strip);
    auto* time = new PanelLabel(QStringLiteral("TIME"), QString(), strip);
    mode->setAlignment(Qt::AlignCenter);
    mode->setMinimumWidth(90);
    mode->setToolTip(QStringLiteral("Click to go online or offline"));
    mode->onClick = [this] { ModePanelClicked(); };
    row->addWidget(status, 1);
    for (QLabel* panel : {mode, date, time}) {
        auto* line = new QFrame(strip);
        line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        row->addWidget(line);
        row->addWidget(panel);
    }
    bar->addWidget(strip, 1);
    mPanels = {status, mode, date, time};
    UpdateDateTime();
    connect(&mClockTimer, &QTimer::timeout, this, &frmMDIMain::UpdateDateTime);
    mClockTimer.start(1000);
}

void frmMDIMain::UpdateDateTime() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale l = QLocale::system();
    mPanels[2]->setText(l.toString(now.date(), QLocale::ShortFormat));
    mPanels[3]->setText(l.toString(now.time(), QLocale::ShortFormat));
}

QLabel* frmMDIMain::Panel(int index) const {
    return index >= 1 && index <= 4 ? mPanels[size_t(index - 1)] : nullptr;
}

// --- Modes ---

void frmMDIMain::SetCommMode() {
    RSComm& link = *gRSComm;
    if (link.OnlineMode)
        link.OpenRSComm(*gCommPort);
    else
        link.CloseRSComm();
    const bool online = link.OnlineMode;
    mPanels[1]->setText(online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    MenuItem(QStringLiteral("mnuViewOnline"))->setChecked(online);
    MenuItem(QStringLiteral("mnuViewOffline"))->setChecked(!online);
    MenuItem(QStringLiteral("mnuEditPasscode"))->setEnabled(online);
    if (link.CommError)
        link.OnlineMode = false;
    ChildFollowsShell();
}

void frmMDIMain::ChildFollowsShell() {
    QWidget* child = CurrentChild();
    if (child == nullptr)
        return;
    QList<QPointer<RefreshDriver>> drivers;
    for (RefreshDriver* d : child->findChildren<RefreshDriver*>())
        drivers.push_back(d);
    for (const QPointer<RefreshDriver>& d : drivers)
        if (!d.isNull())
            d->FollowShell();
}

// While the link waits long for a reply (no board attached: up to about 5 s before it asks),
// the window repaints and the clock runs; no user input is taken meanwhile, and the link's
// busy guard keeps every timer from starting a request of its own.
void frmMDIMain::LinkWaiting(bool waiting) {
    if (waiting && !mWaitShown) {
        mWaitShown = true;
        mStatusBeforeWait = mPanels[0]->text();
        QApplication::setOverrideCursor(Qt::BusyCursor);
        mPanels[0]->setText(QStringLiteral("Waiting for the target board ..."));
    } else if (!waiting && mWaitShown) {
        mWaitShown = false;
        QApplication::restoreOverrideCursor();
        mPanels[0]->setText(mStatusBeforeWait);
    }
    if (waiting)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// --- Background update ---

// The alarm byte is read when the scheduler gives the background its turn: never in a pass
// of the event loop in which another request has been made.
void frmMDIMain::BackgroundTimerTick() {
    if (!mShutDown)
        mScheduler->SetDue(mBackgroundClient, 0);
}

void frmMDIMain::BackgroundUpdate() {
    if (mShutDown)
        return;
    QString panel;
    if (!BackgroundTick(*gRSComm, mU, &panel))
        return;
    mPanels[0]->setText(panel);
    ChildFollowsShell();
}

// --- Child windows ---

QWidget* frmMDIMain::CurrentChild() const {
    QMdiSubWindow* sub = mChildForms[size_t(mCurrentChild)];
    return sub != nullptr ? sub->widget() : nullptr;
}

void frmMDIMain::CloseChild(int i) {
    QPointer<QMdiSubWindow> sub = mChildForms[size_t(i)];
    mChildForms[size_t(i)] = nullptr;
    if (sub.isNull())
        return;
    // The refresh stops now; the window itself goes once control is back in the event loop,
    // so that a handler of its own further up the stack never runs on a deleted object.
    if (QWidget* w = sub->widget())
        for (RefreshDriver* d : w->findChildren<RefreshDriver*>())
            d->Stop();
    sub->hide();
    mArea->removeSubWindow(sub);
    sub->deleteLater();
}

void frmMDIMain::SetChildWindow(int i, ChildFactory factory) {
    if (i < 0 || i >= kChildCount)
        return;
    mChildFactories[size_t(i)] = std::move(factory);
    MenuItem(Indexed("mnuWindowForm", i))->setEnabled(bool(mChildFactories[size_t(i)]));
}

void frmMDIMain::WindowSwitch(int i) {
    if (i < 0 || i >= kChildCount || !mChildFactories[size_t(i)])
        return;
    if (i == mCurrentChild && mLoaded)
        return;
    MenuItem(Indexed("mnuWindowForm", mCurrentChild))->setChecked(false);
    MenuItem(Indexed("mnuWindowForm", i))->setChecked(true);
    CloseChild(mCurrentChild);
    QWidget* child = mChildFactories[size_t(i)](*this);
    // No close box and no system menu: exactly one child window stays open.
    QMdiSubWindow* sub =
        mArea->addSubWindow(child, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->setSystemMenu(nullptr);
    sub->installEventFilter(this);
    mChildForms[size_t(i)] = sub;
    mCurrentChild = i;
    sub->show();
}

int frmMDIMain::RunModal(QDialog& dialog) {
    return ExecHoldingRefresh(CurrentChild(), dialog);
}

// --- Shutdown ---

bool frmMDIMain::ShutDown() {
    if (mShutDown)
        return true;
    if (gRSComm->Busy() || !mFiles->CheckSaveChanges())
        return false;
    gRSComm->CloseRSComm();
    for (int i = 0; i < kChildCount; ++i)
        CloseChild(i);
    mShutDown = true;
    mBackgroundTimer.stop();
    mClockTimer.stop();
    if (!mHelpViewer.isNull())
        mHelpViewer->close();
    if (!mLinkMonitor.isNull())
        mLinkMonitor->close();
    // The closed child windows go now; the link itself goes with this window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

bool frmMDIMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && qobject_cast<QMdiSubWindow*>(watched) != nullptr) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMDIMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && !mCaption.isEmpty() &&
        windowTitle() != mCaption)
        setWindowTitle(mCaption);
}

void frmMDIMain::closeEvent(QCloseEvent* event) {
    if (ShutDown())
        event->accept();
    else
        event->ignore();
}

} // namespace quarvelta
