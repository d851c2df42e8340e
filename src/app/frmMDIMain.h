#pragma once
#include "ui/ShellContext.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace quarvelta {

class Clock;
class CompareCommands;
class FileDialogs;
class HelpViewer;
class LinkScheduler;
class LinkTrace;
class LinkTraceFile;
class Prompts;
class frmLinkMonitor;
class ChangeRecorder;
class frmChangeJournal;
class RSComm;
class ReportCommands;
class SerialPort;
class SetupFileCommands;
class modReport;
class modUtility;

// What the main window is given by main (or by a test): the platform behind the tool.
struct ShellServices {
    Prompts& prompts;
    FileDialogs& dialogs;
    SerialPort& port; // the serial port control handed to the link (gCommPort)
    Clock& clock;     // the link's monotonic clock
    modUtility& utility;
    modReport& report;
};

// The multiple-document main window: menus, status bar, modes, the one child window, start-up
// and shutdown. Child windows reach the link, the shared state and SetCommMode through its
// ShellContext side only.
class frmMDIMain final : public QMainWindow, public ShellContext {
    Q_OBJECT
public:
    static constexpr int kChildCount = 5;
    static constexpr int kBackgroundIntervalMs = 500;

    // Runs the start-up sequence (no controller traffic; offline).
    explicit frmMDIMain(const ShellServices& services, QWidget* parent = nullptr);
    ~frmMDIMain() override;

    // --- For the child windows and dialogs (ShellContext) ---
    RSComm& Link() override { return *gRSComm; }
    LinkScheduler& Scheduler() override { return *mScheduler; }
    modUtility& Utility() override { return mU; }
    modReport& Report() override { return mReport; }
    Prompts& UserPrompts() override { return mPrompts; }
    FileDialogs& Dialogs() override { return mDialogs; }
    SetupFileCommands& Files() { return *mFiles; }
    // The report: Report Setup, Print Report, Print Preview, Export Report as PDF.
    ReportCommands& Reports() { return *mReports; }
    const QString& HelpFile() const { return mHelpFile; }
    // The caption: base caption + file caption, always. The open child window's name does not
    // follow it (the Window menu's check mark tells which one is open).
    const QString& Caption() const { return mCaption; }

    void SetCommMode() override;
    bool SwitchToOnline() override;
    // Window menu item i (0..4).
    void WindowSwitch(int i);
    // How child window i is made; its Window menu item is enabled only when it has one. The
    // windows of the tool are registered by the constructor.
    using ChildFactory = std::function<QWidget*(ShellContext&)>;
    void SetChildWindow(int i, ChildFactory factory);
    // Shows a dialog modally with the child window's refresh held, so that the dialog's own
    // work has the link to itself (the background timer keeps running).
    int RunModal(QDialog& dialog) override;

    // --- Menu commands ---
    void ViewOnline();
    void ViewOffline();
    void ModePanelClicked();
    void WindowMenuChosen(int i); // Window > item i
    void OfflineEditingChosen();  // Edit > Enable Offline Editing (its check mark has changed)
    void UploadData(int index);   // File > Upload (save) Data > item index
    void DownloadData(int index); // File > Download (restore) Data > item index
    void HelpTopics();
    // A set-up file named on the command line, opened as File > Open opens the chosen one.
    void OpenFileAtStart(const QString& path);
    // --- F1: the manual at the page of the window in front ---
    // The page of the window that holds w (the contents for the main window itself), in the
    // viewer beside the main window, or in one over the modal dialog that is open (a window
    // beside it could not be used until the dialog closes).
    void ContextHelp(QWidget* w);
    // Comm port settings and program transfers (frmSetupComm, frmDownloadProg).
    void CommPortSettings(); // Edit > Comm Port
    void DownloadProgram();  // File > Download Program
    void UploadProgram();    // File > Upload Program...
    // --- Target Board Interface (frmTargetBoard) ---
    void TargetBoardInterface(); // View > Target Board Interface
    // --- Shift data export, colour-control passcode, About box ---
    void ExportShiftData();      // File > Export Shift Data...
    void ColorControlPasscode(); // Edit > Color Control Passcode (online only)
    void HelpAbout();            // Help > About QUARVELTA: the About box, modeless
    QWidget* AboutBox() const;
    // Data-set comparison (CompareCommands): File > Compare with Controller..., whose
    // differences window can start the download of everything.
    void CompareWithController();
    // Link monitor, trace file and Find Board (seeing the link and finding the board).
    void LinkMonitor(); // View > Link Monitor: opens it, or brings it to the front
    frmLinkMonitor* Monitor() const;
    // View > Change Journal: opens it (reading the journal), or reads it again and brings it
    // to the front.
    void ChangeJournalWindow();
    frmChangeJournal* JournalWindow() const;
    // --trace FILE: every operation on the link appended to FILE; false with why.
    bool TraceTo(const QString& path, QString* error);
    // --ports LIST: the port numbers Find Board looks at (empty: all).
    void SetProbePorts(QList<int> ports) { mProbePorts = std::move(ports); }
    // The shutdown sequence; false when it was abandoned (the window stays).
    bool ShutDown();
    bool IsShutDown() const { return mShutDown; }

    // One tick of tmrBackgroungUpdate, at once (the timer's own ticks every 500 ms wait for a
    // pass of the event loop in which no window has asked the board yet).
    void BackgroundUpdate();

    // --- State, for tests and the other windows ---
    QAction* MenuItem(const QString& objectName) const;
    QLabel* Panel(int index) const; // 1 STATUS, 2 MODE, 3 DATE, 4 TIME
    QWidget* CurrentChild() const;
    int CurrentChildIndex() const { return mCurrentChild; }
    QMdiArea* Area() const { return mArea; }
    HelpViewer* Help() const;
    QTimer& BackgroundTimer() { return mBackgroundTimer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keeps the caption in its one form when a maximized child window appends its own name.
    void changeEvent(QEvent* event) override;
    // Child windows are closed by window switching and shutdown only.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BackgroundTimerTick();
    HelpViewer& MainHelpViewer(); // the viewer beside the main window, made when first needed
    // The manual's page (empty: the contents) in the viewer; a page that cannot be read is told.
    void ShowHelp(HelpViewer& viewer, const QString& topic);
    void BuildMenus(); // from the menu table (frmMDIMainMenus.cpp)
    void BuildStatusBar();
    void UpdateDateTime();
    void LinkWaiting(bool waiting); // the link's wait hook
    // The open child window follows the mode and the system message even while a modal
    // window holds its refresh.
    void ChildFollowsShell();
    void CloseChild(int i);
    void Transfer(int mode, bool verify);
    void RunProgramTransfer(int mode, bool verify = false);
    bool ChooseProgramFile(const QString& title);
    void ShowCaption(const QString& caption);
    void TraceFailed(); // the trace file could not be written any more
    // Every value the link writes goes into the change journal (frmMDIMainLink.cpp).
    void InstallChangeJournal();

    Prompts& mPrompts;
    FileDialogs& mDialogs;
    SerialPort* gCommPort;
    modUtility& mU;
    modReport& mReport;
    // Before the link: the link's write journal calls it until the link goes.
    std::unique_ptr<ChangeRecorder> mChangeRecorder;
    std::unique_ptr<RSComm> gRSComm;
    std::unique_ptr<SetupFileCommands> mFiles;
    std::unique_ptr<ReportCommands> mReports;
    std::unique_ptr<CompareCommands> mCompare;
    // After the link: the trace leaves the link before the link goes.
    std::unique_ptr<LinkTrace> mLinkTrace;
    std::unique_ptr<LinkTraceFile> mTraceFile;
    int mTraceSink = 0;
    QPointer<frmLinkMonitor> mLinkMonitor;
    QPointer<frmChangeJournal> mChangeJournal;
    QList<int> mProbePorts;

    QString mHelpFile;
    QString mCaption;
    std::array<ChildFactory, kChildCount> mChildFactories;
    std::array<QPointer<QMdiSubWindow>, kChildCount> mChildForms;
    int mCurrentChild = 0;
    bool mLoaded = false;
    bool mShutDown = false;
    bool mWaitShown = false;
    QString mStatusBeforeWait;

    QMdiArea* mArea = nullptr;
    QTimer mBackgroundTimer;
    LinkScheduler* mScheduler = nullptr; // a child of this window
    int mBackgroundClient = 0;
    QTimer mClockTimer;
    std::array<QLabel*, 4> mPanels{};
    QPointer<HelpViewer> mHelpViewer;
    QPointer<QDialog> mAbout;
};

} // namespace quarvelta
