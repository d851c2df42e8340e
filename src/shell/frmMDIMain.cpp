/*
 * Builds and runs the main window: its menus, the status bar, the one open child window, the
 * online and offline modes, the data transfers and the shutdown. Menu items are found again by
 * object name, so the names given while the menus are built are keys that later code depends on.
 * Child windows come from factories held by index, and opening one closes the one before it. The
 * commands and the child windows share one link object, made in the constructor and closed in
 * ShutDown(). Mode changes end in SetCommMode(), which brings the panel and the menu marks into
 * line.
 */
#include "shell/frmMDIMain.h"

#include "link/ProgramPaths.h"
#include "link/Prompts.h"
#include "report/modReport.h"
#include "shell/BackgroundUpdate.h"
#include "shell/DataTransfer.h"
#include "shell/RefreshDriver.h"
#include "shell/SetupFile.h"
#include "shell/frmLabelRange.h"
#include "shell/frmMain.h"
#include "shell/frmProcessing.h"
#include "shell/modUtility.h"
#include "shell/uiHelpViewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>

namespace quarvelta {
namespace {

// A status-bar panel that reports clicks.
class PanelLabel final : public QLabel {
public:
    PanelLabel(const QString& key, const QString& text, QWidget* parent) : QLabel(text, parent) {
        setObjectName(key);
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setContentsMargins(4, 0, 4, 0);
    }
    std::function<void()> onClick;

protected:
    // A click is a press and a release inside the panel, as with a button.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QLabel::mouseReleaseEvent(e);
        // Qt sends the release to the widget the press went to, even when the pointer has left it,
        // so testing the release position is enough. Panels without a handler ignore the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }
};

// Gives the object name of one item in a numbered group: "mnuWindowForm" and 2 give
// "mnuWindowForm(2)". Building and lookup must spell it the same way.
QString Indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(name).arg(i);
}

// The position is the number handed to UploadData() and DownloadData(). The null entry at 3
// becomes a separator but keeps its place, so "All" is 4; taking it out would renumber "All".
const char* const kTransferItems[] = {"Set-up Data", "Shift Data", "Label Data", nullptr, "All"};
// The position is the child window index. BuildWindowMenu() reads kChildCount entries, so the
// array must be at least that long.
const char* const kWindowItems[] = {"&1 Main Display", "&2 Set-up Parameters", "&3 Shift Data",
                                    "&4 Color Control", "&5 I/O States"};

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
    // The menus must exist before SetChildWindow() and WindowSwitch() run below: both look up
    // Window menu items by name and use the result without a null test.
    BuildMenus();
    BuildStatusBar();

    // Start-up, in its order.
    mHelpFile = ProgramFilePath(mU.ProgramDir(), QStringLiteral("Help/QUARVELTA.html"));
    // The link is made before the first child window, whose factory receives this window and may
    // reach the link through it.
    gRSComm = std::make_unique<RSComm>(mPrompts, s.clock, mU.ProgramDir());
    SetChildWindow(0, [](frmMDIMain& m) -> QWidget* { return new frmMain(m); });
    // mLoaded is still false here, which lets this first switch through even when index 0 already
    // counts as the current child.
    WindowSwitch(0);
    mU.InitDataSets();
    mReport.SetReportDefaults();
    mU.gFileNamePath = QDir(mU.ProgramDir().isEmpty() ? QStringLiteral(".") : mU.ProgramDir())
                           .absoluteFilePath(QStringLiteral("*.sdt"));
    mFiles = std::make_unique<SetupFileCommands>(mU, mPrompts, mDialogs);
    // The sink is set before FileNew(), so a caption sent by that first call already reaches the
    // title bar.
    mFiles->SetCaptionSink([this](const QString& c) { ShowCaption(c); });
    mFiles->FileNew();
    mLoaded = true;

    // A child of the window, so that it is found by its name like every other control.
    mBackgroundTimer.setParent(this);
    // The timer is a member, so it is destroyed, and leaves the child list, before the QObject
    // base deletes the remaining children. Having a parent therefore does not delete it twice.
    mBackgroundTimer.setObjectName(QStringLiteral("tmrBackgroungUpdate"));
    mBackgroundTimer.setInterval(kBackgroundIntervalMs);
    connect(&mBackgroundTimer, &QTimer::timeout, this, &frmMDIMain::BackgroundUpdate);
    mBackgroundTimer.start();
}

// C++ destroys the members, gRSComm among them, before the base class deletes child widgets, so
// without this loop the child windows would outlive the link. After ShutDown() the slots are null
// and the deletes do nothing.
frmMDIMain::~frmMDIMain() {
    // The child windows hold the link: they go first.
    for (int i = 0; i < kChildCount; ++i)
        delete mChildForms[size_t(i)].data();
}

void frmMDIMain::ShowCaption(const QString& caption) {
    // Kept as well as shown, because CloseChild() needs it to put the title right again.
    mCaption = caption;
    setWindowTitle(caption);
}

// --- Menus ---

QAction* frmMDIMain::AddItem(QMenu* menu, const QString& name, const QString& caption,
                             const QKeySequence& key, std::function<void()> action) {
    QAction* a = menu->addAction(caption);
    // MenuItem() finds the action by this name, so it must be unique among the actions of the
    // window.
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (action)
        connect(a, &QAction::triggered, this, [action] { action(); });
    else
        a->setEnabled(false); // carried out by a window that is not part of the tool yet
    return a;
}

QAction* frmMDIMain::AddSeparator(QMenu* menu, const QString& name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

QMenu* frmMDIMain::AddMenu(QMenu* parent, const QString& name, const QString& caption) {
    QMenu* m = parent != nullptr ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    // The action of the menu gets the name too, since MenuItem() searches for QAction objects and
    // would pass over a QMenu.
    m->menuAction()->setObjectName(name);
    return m;
}

void frmMDIMain::BuildMenus() {
    BuildFileMenu();
    BuildEditMenu();
    BuildViewMenu();
    BuildWindowMenu();
    BuildHelpMenu();
}

void frmMDIMain::BuildFileMenu() {
    QMenu* file = AddMenu(nullptr, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    AddItem(file, QStringLiteral("mnuFileNew"), QStringLiteral("&New..."), QKeySequence("Ctrl+N"),
            [this] { mFiles->FileNew(); });
    AddItem(file, QStringLiteral("mnuFileOpen"), QStringLiteral("&Open..."), QKeySequence("Ctrl+O"),
            [this] { mFiles->FileOpen(); });
    AddItem(file, QStringLiteral("mnuFileSave"), QStringLiteral("&Save"), QKeySequence("Ctrl+S"),
            [this] { mFiles->FileSave(); });
    AddItem(file, QStringLiteral("mnuFileSaveAs"), QStringLiteral("Save &As..."), {},
            [this] { mFiles->FileSaveAs(); });
    AddSeparator(file, QStringLiteral("mnuFileSeparator1"));
    AddItem(file, QStringLiteral("mnuFileExport"), QStringLiteral("Export Shift Data..."),
            QKeySequence("Ctrl+X"));
    AddSeparator(file, QStringLiteral("mnuFileSeparator2"));
    QMenu* up =
        AddMenu(file, QStringLiteral("mnuFileUpload"), QStringLiteral("&Upload (save) Data"));
    for (int i = 0; i < 5; ++i) {
        if (kTransferItems[i] == nullptr)
            AddSeparator(up, Indexed("mnuFileUploadData", i));
        else
            AddItem(up, Indexed("mnuFileUploadData", i), QString::fromLatin1(kTransferItems[i]), {},
                    [this, i] { UploadData(i); });
    }
    AddItem(file, QStringLiteral("mnuFileDownloadProgram"), QStringLiteral("&Download Program"));
    QMenu* down = AddMenu(file, QStringLiteral("mnuFileDownload"),
                          QStringLiteral("Dow&nload (restore) Data"));
    for (int i = 0; i < 5; ++i) {
        if (kTransferItems[i] == nullptr)
            AddSeparator(down, Indexed("mnuFileDownloadData", i));
        else
            AddItem(down, Indexed("mnuFileDownloadData", i), QString::fromLatin1(kTransferItems[i]),
                    {}, [this, i] { DownloadData(i); });
    }
    AddSeparator(file, QStringLiteral("mnuFileSeparator3"));
    AddItem(file, QStringLiteral("mnuFilePrintSetup"), QStringLiteral("&Report Setup"));
    AddItem(file, QStringLiteral("mnuFilePrint"), QStringLiteral("&Print Report..."),
            QKeySequence("Ctrl+P"));
    AddSeparator(file, QStringLiteral("mnuFileSeparator4"));
    // close() sends a close event, so Exit goes through closeEvent() and ShutDown() and can still
    // be cancelled there.
    AddItem(file, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit"), {}, [this] { close(); });
}

void frmMDIMain::BuildEditMenu() {
    QMenu* edit = AddMenu(nullptr, QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    QAction* offline =
        AddItem(edit, QStringLiteral("mnuEditOfflineEditing"),
                QStringLiteral("Enable &Offline Editing"), QKeySequence("F2"), [this] {
                    // Qt flips a checkable action before it emits triggered, so isChecked() is
                    // already the new state. The item is looked up by name because the variable
                    // offline has no value yet when this lambda is built.
                    mU.gOfflineEditing =
                        MenuItem(QStringLiteral("mnuEditOfflineEditing"))->isChecked();
                });
    offline->setCheckable(true);
    AddSeparator(edit, QStringLiteral("mnuEditSeparator1"));
    AddItem(edit, QStringLiteral("mnuEditCommPort"), QStringLiteral("Co&mm Port"),
            QKeySequence("Ctrl+M"));
    AddSeparator(edit, QStringLiteral("mnuEditSeparator2"));
    AddItem(edit, QStringLiteral("mnuEditPasscode"), QStringLiteral("Color Control Passcode"));
}

void frmMDIMain::BuildViewMenu() {
    QMenu* view = AddMenu(nullptr, QStringLiteral("mnuView"), QStringLiteral("&View"));
    AddItem(view, QStringLiteral("mnuViewTargetBoardStatus"),
            QStringLiteral("&Target Board Interface"));
    AddSeparator(view, QStringLiteral("mnuViewSep1"));
    QAction* on = AddItem(view, QStringLiteral("mnuViewOnline"), QStringLiteral("O&nline Data"),
                          QKeySequence("F3"), [this] { ViewOnline(); });
    QAction* off = AddItem(view, QStringLiteral("mnuViewOffline"), QStringLiteral("O&ffline Data"),
                           QKeySequence("F4"), [this] { ViewOffline(); });
    on->setCheckable(true);
    off->setCheckable(true);
    off->setChecked(true);
}

void frmMDIMain::BuildWindowMenu() {
    QMenu* window = AddMenu(nullptr, QStringLiteral("mnuWindow"), QStringLiteral("&Window"));
    for (int i = 0; i < kChildCount; ++i) {
        QAction* a =
            AddItem(window, Indexed("mnuWindowForm", i), QString::fromLatin1(kWindowItems[i]), {},
                    [this, i] {
                        // The check marks are the window switching's to set.
                        for (int k = 0; k < kChildCount; ++k)
                            MenuItem(Indexed("mnuWindowForm", k))->setChecked(k == mCurrentChild);
                        // The loop above has undone the toggle that Qt made on the click. If the
                        // open window was chosen again, WindowSwitch() returns at once and its
                        // mark stays on.
                        WindowSwitch(i);
                    });
        a->setCheckable(true);
        a->setChecked(i == 0);
        a->setEnabled(false); // until its window is registered (SetChildWindow)
    }
}

void frmMDIMain::BuildHelpMenu() {
    QMenu* help = AddMenu(nullptr, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    AddItem(help, QStringLiteral("mnuHelpHelpTopics"), QStringLiteral("&Help Topics"),
            QKeySequence("Ctrl+H"), [this] { HelpTopics(); });
    AddSeparator(help, QStringLiteral("mnuHelpSeparator0"));
    AddItem(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About QUARVELTA"));
}

QAction* frmMDIMain::MenuItem(const QString& objectName) const {
    // The search goes down through all levels, so items of submenus are found as well; an unknown
    // name gives null.
    return findChild<QAction*>(objectName);
}

// --- Status bar ---

void frmMDIMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbrMain"));
    bar->setSizeGripEnabled(true);
    auto* status = new PanelLabel(QStringLiteral("STATUS"), QStringLiteral("System Message:"), bar);
    auto* mode = new PanelLabel(QStringLiteral("MODE"), QStringLiteral("OFFLINE"), bar);
    auto* date = new PanelLabel(QStringLiteral("DATE"), QString(), bar);
    auto* time = new PanelLabel(QStringLiteral("TIME"), QString(), bar);
    mode->setAlignment(Qt::AlignCenter);
    mode->setMinimumWidth(90);
    mode->setToolTip(QStringLiteral("Click to go online or offline"));
    mode->onClick = [this] { ModePanelClicked(); };
    bar->addWidget(status, 1);
    bar->addPermanentWidget(mode);
    bar->addPermanentWidget(date);
    bar->addPermanentWidget(time);
    // The order matters: the mode, message and clock code write to these panels by position. The
    // array must be filled before UpdateDateTime() is called on the next line.
    mPanels = {status, mode, date, time};
    UpdateDateTime();
    connect(&mClockTimer, &QTimer::timeout, this, &frmMDIMain::UpdateDateTime);
    mClockTimer.start(1000);
}

void frmMDIMain::UpdateDateTime() {
    // One reading serves both panels, so that around midnight the date and the time belong
    // together.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale l = QLocale::system();
    mPanels[2]->setText(l.toString(now.date(), QLocale::ShortFormat));
    mPanels[3]->setText(l.toString(now.time(), QLocale::ShortFormat));
}

QLabel* frmMDIMain::Panel(int index) const {
    // Callers count from 1: Panel(2) is mPanels[1], the MODE panel, while 0 and 5 give null.
    return index >= 1 && index <= 4 ? mPanels[size_t(index - 1)] : nullptr;
}

// --- Modes ---

void frmMDIMain::SetCommMode() {
    // Callers first set OnlineMode to the mode they want; this method then opens or closes the
    // port to match.
    RSComm& link = *gRSComm;
    if (link.OnlineMode)
        link.OpenRSComm(*gCommPort);
    else
        link.CloseRSComm();
    // Read again after the call above, so the panel and the marks follow the value the link was
    // left with, not the one requested.
    const bool online = link.OnlineMode;
    mPanels[1]->setText(online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    MenuItem(QStringLiteral("mnuViewOnline"))->setChecked(online);
    MenuItem(QStringLiteral("mnuViewOffline"))->setChecked(!online);
    MenuItem(QStringLiteral("mnuEditPasscode"))->setEnabled(online && mPasscodeAvailable);
    if (link.CommError)
        link.OnlineMode = false;
}

void frmMDIMain::ViewOnline() {
    // The mode must not change while the link is busy, since SetCommMode() would open or close the
    // port in the middle of an exchange.
    if (mShutDown || gRSComm->Busy())
        return;
    gRSComm->OnlineMode = true;
    SetCommMode();
}

void frmMDIMain::ViewOffline() {
    if (mShutDown || gRSComm->Busy())
        return;
    gRSComm->OnlineMode = false;
    SetCommMode();
}

void frmMDIMain::ModePanelClicked() {
    if (mShutDown || gRSComm->Busy())
        return;
    gRSComm->OnlineMode = !gRSComm->OnlineMode;
    SetCommMode();
}

bool frmMDIMain::SwitchToOnline() {
    // When already online nothing is asked. A refusal returns false, and Transfer() then ends
    // before it touches the transfer mode.
    if (gRSComm->OnlineMode)
        return true;
    if (!AskSwitchOnline(mPrompts))
        return false;
    ViewOnline();
    return true;
}

// --- Background update ---

void frmMDIMain::BackgroundUpdate() {
    if (mShutDown)
        return;
    QString panel;
    // The message panel is written only when the tick returns true; otherwise the text of an
    // earlier tick stays.
    if (BackgroundTick(*gRSComm, mU, &panel))
        mPanels[0]->setText(panel);
}

// --- Child windows ---

QWidget* frmMDIMain::CurrentChild() const {
    QMdiSubWindow* sub = mChildForms[size_t(mCurrentChild)];
    return sub != nullptr ? sub->widget() : nullptr;
}

void frmMDIMain::CloseChild(int i) {
    // The slot is emptied first, so CurrentChild() no longer returns a window that is on its way
    // out. An empty slot ends the method here, which lets ShutDown() call it for each index.
    QPointer<QMdiSubWindow> sub = mChildForms[size_t(i)];
    mChildForms[size_t(i)] = nullptr;
    if (sub.isNull())
        return;
    // The refresh stops now; the window itself goes once control is back in the event loop,
    // so that a handler of its own further up the stack never runs on a deleted object.
    if (QWidget* w = sub->widget())
        for (RefreshDriver* d : w->findChildren<RefreshDriver*>())
            d->Stop();
    // The window is hidden and removed rather than closed, because eventFilter() swallows the
    // close events of sub-windows.
    sub->hide();
    mArea->removeSubWindow(sub);
    // removeSubWindow() only takes the window out of the area and leaves it without a parent, so
    // it has to be deleted here.
    sub->deleteLater();
    // A maximized child puts back the caption the window had when it was maximized, which is
    // stale once a file has been opened or saved since.
    if (!mCaption.isEmpty())
        setWindowTitle(mCaption);
}

void frmMDIMain::SetChildWindow(int i, ChildFactory factory) {
    if (i < 0 || i >= kChildCount)
        return;
    mChildFactories[size_t(i)] = std::move(factory);
    // An empty factory is accepted: it disables the menu item, and WindowSwitch() then refuses
    // that index.
    MenuItem(Indexed("mnuWindowForm", i))->setEnabled(bool(mChildFactories[size_t(i)]));
}

void frmMDIMain::WindowSwitch(int i) {
    if (i < 0 || i >= kChildCount || !mChildFactories[size_t(i)])
        return;
    if (i == mCurrentChild && mLoaded)
        return;
    MenuItem(Indexed("mnuWindowForm", mCurrentChild))->setChecked(false);
    MenuItem(Indexed("mnuWindowForm", i))->setChecked(true);
    // The old child is closed before the new one is built, so the refresh drivers of the two never
    // run side by side.
    CloseChild(mCurrentChild);
    QWidget* child = mChildFactories[size_t(i)](*this);
    // No close box and no system menu: exactly one child window stays open.
    QMdiSubWindow* sub =
        mArea->addSubWindow(child, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub->setSystemMenu(nullptr);
    sub->installEventFilter(this);
    // The area has wrapped the child in this sub-window, which owns it; deleting the sub-window
    // deletes the child too.
    mChildForms[size_t(i)] = sub;
    mCurrentChild = i;
    sub->show();
}

int frmMDIMain::RunModal(QDialog& dialog) {
    // Guarded pointers, because the event loop of the dialog can delete a child window before
    // exec() returns.
    QList<QPointer<RefreshDriver>> held;
    if (QWidget* child = CurrentChild())
        for (RefreshDriver* d : child->findChildren<RefreshDriver*>()) {
            // The paused drivers are remembered, so that each gets exactly one Resume() for its
            // Pause(), even if another child window is current by then.
            d->Pause();
            held.push_back(d);
        }
    const int result = dialog.exec();
    for (const QPointer<RefreshDriver>& d : held)
        if (!d.isNull())
            d->Resume();
    return result;
}

// --- Data transfers ---

void frmMDIMain::UploadData(int index) {
    if (!ConfirmTransfer(mPrompts, true))
        return;
    // Set once the user has agreed and before Transfer(), so it is in place when the progress
    // window runs. Downloads leave it alone.
    mU.gUploadNOW = GeneralDateNow();
    Transfer(index);
}

void frmMDIMain::DownloadData(int index) {
    if (!ConfirmTransfer(mPrompts, false))
        return;
    // Downloads use the upload numbers raised by 10: "Label Data" is 2 for an upload and 12 for a
    // download, "All" is 4 and 14.
    Transfer(index + 10);
}

void frmMDIMain::Transfer(int mode) {
    if (!SwitchToOnline())
        return;
    mU.gTransferMode = int16_t(mode);
    if (IsLabelTransfer(mode)) {
        frmLabelRange range(mU, this);
        RunModal(range);
    } else {
        // No range window is shown for this transfer, so the flag is cleared here; one left over
        // from an earlier cancelled transfer would end this one below.
        mU.gTransferCancelled = false;
    }
    if (mU.gTransferCancelled)
        return;
    frmProcessing progress(*gRSComm, mU, mPrompts, this);
    RunModal(progress);
}

// --- Help ---

void frmMDIMain::HelpTopics() {
    // The viewer is made on first use and then reused; the guarded pointer is null again if it has
    // been deleted.
    if (mHelpViewer.isNull())
        mHelpViewer = new HelpViewer(this);
    if (!mHelpViewer->OpenContents(mHelpFile)) {
        mPrompts.Tell(QStringLiteral("The help file cannot be opened:\r\n") + mHelpFile,
                      QStringLiteral("QUARVELTA"), PromptIcon::Information);
        return;
    }
    mHelpViewer->show();
    mHelpViewer->raise();
    mHelpViewer->activateWindow();
}

HelpViewer* frmMDIMain::Help() const {
    return mHelpViewer.data();
}

// --- Shutdown ---

bool frmMDIMain::ShutDown() {
    if (mShutDown)
        return true;
    // Busy() is tested first, so the user is not asked about unsaved changes when the window
    // cannot close anyway. Returning here leaves the link, the child windows and the timers as
    // they were.
    if (gRSComm->Busy() || !mFiles->CheckSaveChanges())
        return false;
    gRSComm->CloseRSComm();
    for (int i = 0; i < kChildCount; ++i)
        CloseChild(i);
    // From here on the mode commands and the background update return at once, and a second
    // ShutDown() reports success without repeating the work.
    mShutDown = true;
    mBackgroundTimer.stop();
    mClockTimer.stop();
    if (!mHelpViewer.isNull())
        mHelpViewer->close();
    // The closed child windows go now; the link itself goes with this window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

bool frmMDIMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && qobject_cast<QMdiSubWindow*>(watched) != nullptr) {
        // Ignoring the event makes close() fail, and returning true keeps it from the sub-window's
        // own handler. Child windows go only through CloseChild() or the destructor.
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMDIMain::closeEvent(QCloseEvent* event) {
    if (ShutDown())
        event->accept();
    else
        event->ignore();
}

} // namespace quarvelta
