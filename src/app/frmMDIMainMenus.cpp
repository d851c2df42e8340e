// The main window's menus, built from one table: a window or command that joins the tool adds
// its row here (or fills in the command of its row), nothing else.
#include "app/BackupCommands.h"
#include "app/TrendCommand.h"
#include "app/frmMDIMain.h"
#include "app/uiReportCommands.h"
#include "data/SetupFile.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quarvelta {
namespace {

// Builds the main window's menu bar from the table kMenus, in which a row stands for a menu, an
// item, a check item or a separator. BuildMenus goes through the rows once from top to bottom, so
// the row of a menu has to stand above the rows that go into it. The row's name becomes the Qt
// object name, and that ties things together: parents are found by it during building, and
// MenuItem finds actions by it afterwards. Choosing an item calls its row's command with the
// window and the row's number, and the command passes the work on to the window or to a function
// beside it.
enum class Kind { Menu, Item, Check, Separator };

using Command = void (*)(frmMDIMain&, int);

// Rows are filled by position and may stop early; the rest takes the defaults. A row with a
// command must therefore also spell out key and checked, as "" and false if need be. A new field
// belongs at the end, or the values of the existing rows shift into the wrong fields.
struct MenuRow {
    Kind kind;
    const char* parent; // objectName of the menu it goes into; "" for the menu bar
    // Must be unique among the actions, since a lookup by name returns a single match.
    const char* name;
    const char* caption = "";
    const char* key = "";
    bool checked = false;      // the first check mark of a Check row
    Command command = nullptr; // none: carried out by a window that is not part of the tool yet
    int arg = 0;               // what the command is given (an item or window index)
};

// Shared by the rows of one submenu, which then differ in their number alone: the All row holds 4,
// so it calls UploadData(4). The lambdas capture nothing, which is what lets them become plain
// function pointers.
constexpr Command kUpload = [](frmMDIMain& m, int i) { m.UploadData(i); };
constexpr Command kDownload = [](frmMDIMain& m, int i) { m.DownloadData(i); };
constexpr Command kWindow = [](frmMDIMain& m, int i) { m.WindowMenuChosen(i); };

// In menu order. Window menu items are enabled when their window is registered
// (frmMDIMain::SetChildWindow), whatever their command.
const MenuRow kMenus[] = {
    {Kind::Menu, "", "mnuFile", "&File"},
    {Kind::Item, "mnuFile", "mnuFileNew", "&New...", "Ctrl+N", false,
     [](frmMDIMain& m, int) { m.Files().FileNew(); }},
    {Kind::Item, "mnuFile", "mnuFileOpen", "&Open...", "Ctrl+O", false,
     [](frmMDIMain& m, int) { m.Files().FileOpen(); }},
    {Kind::Item, "mnuFile", "mnuFileOpenBackup", "Open from &Backup...", "", false,
     [](frmMDIMain& m, int) { OpenFromBackup(m); }},
    {Kind::Item, "mnuFile", "mnuFileSave", "&Save", "Ctrl+S", false,
     [](frmMDIMain& m, int) { m.Files().FileSave(); }},
    {Kind::Item, "mnuFile", "mnuFileSaveAs", "Save &As...", "", false,
     [](frmMDIMain& m, int) { m.Files().FileSaveAs(); }},
    {Kind::Separator, "mnuFile", "mnuFileSeparator1"},
    {Kind::Item, "mnuFile", "mnuFileExport", "Export Shift Data...", "Ctrl+X", false,
     [](frmMDIMain& m, int) { m.ExportShiftData(); }},
    {Kind::Separator, "mnuFile", "mnuFileSeparator2"},
    {Kind::Menu, "mnuFile", "mnuFileUpload", "&Upload (save) Data"},
    {Kind::Item, "mnuFileUpload", "mnuFileUploadData(0)", "Set-up Data", "", false, kUpload, 0},
    {Kind::Item, "mnuFileUpload", "mnuFileUploadData(1)", "Shift Data", "", false, kUpload, 1},
    {Kind::Item, "mnuFileUpload", "mnuFileUploadData(2)", "Label Data", "", false, kUpload, 2},
    {Kind::Separator, "mnuFileUpload", "mnuFileUploadData(3)"},
    {Kind::Item, "mnuFileUpload", "mnuFileUploadData(4)", "All", "", false, kUpload, 4},
    {Kind::Item, "mnuFile", "mnuFileDownloadProgram", "&Download Program", "", false,
     [](frmMDIMain& m, int) { m.DownloadProgram(); }},
    {Kind::Item, "mnuFile", "mnuFileUploadProgram", "Upload Program...", "", false,
     [](frmMDIMain& m, int) { m.UploadProgram(); }},
    {Kind::Menu, "mnuFile", "mnuFileDownload", "Dow&nload (restore) Data"},
    {Kind::Item, "mnuFileDownload", "mnuFileDownloadData(0)", "Set-up Data", "", false, kDownload,
     0},
    {Kind::Item, "mnuFileDownload", "mnuFileDownloadData(1)", "Shift Data", "", false, kDownload,
     1},
    {Kind::Item, "mnuFileDownload", "mnuFileDownloadData(2)", "Label Data", "", false, kDownload,
     2},
    {Kind::Separator, "mnuFileDownload", "mnuFileDownloadData(3)"},
    {Kind::Item, "mnuFileDownload", "mnuFileDownloadData(4)", "All", "", false, kDownload, 4},
    {Kind::Item, "mnuFile", "mnuFileCompare", "Co&mpare with Controller...", "", false,
     [](frmMDIMain& m, int) { m.CompareWithController(); }},
    {Kind::Separator, "mnuFile", "mnuFileSeparator3"},
    {Kind::Item, "mnuFile", "mnuFilePrintSetup", "&Report Setup", "", false,
     [](frmMDIMain& m, int) { m.Reports().ReportSetup(); }},
    {Kind::Item, "mnuFile", "mnuFilePrint", "&Print Report...", "Ctrl+P", false,
     [](frmMDIMain& m, int) { m.Reports().PrintReport(); }},
    {Kind::Item, "mnuFile", "mnuFilePrintPreview", "Print Pre&view...", "", false,
     [](frmMDIMain& m, int) { m.Reports().PrintPreview(); }},
    {Kind::Item, "mnuFile", "mnuFileExportPdf", "Export Report as PDF...", "", false,
     [](frmMDIMain& m, int) { m.Reports().ExportReportPdf(); }},
    {Kind::Separator, "mnuFile", "mnuFileSeparator4"},
    {Kind::Item, "mnuFile", "mnuFileExit", "E&xit", "", false,
     [](frmMDIMain& m, int) { m.close(); }},

    {Kind::Menu, "", "mnuEdit", "&Edit"},
    {Kind::Check, "mnuEdit", "mnuEditOfflineEditing", "Enable &Offline Editing", "F2", false,
     [](frmMDIMain& m, int) { m.OfflineEditingChosen(); }},
    {Kind::Separator, "mnuEdit", "mnuEditSeparator1"},
    {Kind::Item, "mnuEdit", "mnuEditCommPort", "Co&mm Port", "Ctrl+M", false,
     [](frmMDIMain& m, int) { m.CommPortSettings(); }},
    {Kind::Separator, "mnuEdit", "mnuEditSeparator2"},
    {Kind::Item, "mnuEdit", "mnuEditPasscode", "Color Control Passcode", "", false,
     [](frmMDIMain& m, int) { m.ColorControlPasscode(); }},

    {Kind::Menu, "", "mnuView", "&View"},
    {Kind::Item, "mnuView", "mnuViewTargetBoardStatus", "&Target Board Interface", "", false,
     [](frmMDIMain& m, int) { m.TargetBoardInterface(); }},
    {Kind::Separator, "mnuView", "mnuViewSep1"},
    {Kind::Check, "mnuView", "mnuViewOnline", "O&nline Data", "F3", false,
     [](frmMDIMain& m, int) { m.ViewOnline(); }},
    {Kind::Check, "mnuView", "mnuViewOffline", "O&ffline Data", "F4", true,
     [](frmMDIMain& m, int) { m.ViewOffline(); }},
    {Kind::Separator, "mnuView", "mnuViewSep2"},
    {Kind::Item, "mnuView", "mnuViewTrend", "T&rend", "", false,
     [](frmMDIMain& m, int) { ShowTrend(m); }},
    {Kind::Item, "mnuView", "mnuViewChangeJournal", "&Change Journal", "", false,
     [](frmMDIMain& m, int) { m.ChangeJournalWindow(); }},
    {Kind::Item, "mnuView", "mnuViewLinkMonitor", "Link &Monitor", "", false,
     [](frmMDIMain& m, int) { m.LinkMonitor(); }},

    {Kind::Menu, "", "mnuWindow", "&Window"},
    {Kind::Check, "mnuWindow", "mnuWindowForm(0)", "&1 Main Display", "", true, kWindow, 0},
    {Kind::Check, "mnuWindow", "mnuWindowForm(1)", "&2 Set-up Parameters", "", false, kWindow, 1},
    {Kind::Check, "mnuWindow", "mnuWindowForm(2)", "&3 Shift Data", "", false, kWindow, 2},
    {Kind::Check, "mnuWindow", "mnuWindowForm(3)", "&4 Color Control", "", false, kWindow, 3},
    {Kind::Check, "mnuWindow", "mnuWindowForm(4)", "&5 I/O States", "", false, kWindow, 4},

    {Kind::Menu, "", "mnuHelp", "&Help"},
    {Kind::Item, "mnuHelp", "mnuHelpHelpTopics", "&Help Topics", "Ctrl+H", false,
     [](frmMDIMain& m, int) { m.HelpTopics(); }},
    {Kind::Separator, "mnuHelp", "mnuHelpSeparator0"},
    {Kind::Item, "mnuHelp", "mnuHelpAbout", "&About QUARVELTA", "", false,
     [](frmMDIMain& m, int) { m.HelpAbout(); }},
};

} // namespace

// Meant for one run per window: a second would add the whole set of menus again under the same
// names.
void frmMDIMain::BuildMenus() {
    for (const MenuRow& r : kMenus) {
        const QString name = QString::fromLatin1(r.name);
        const QString caption = QString::fromLatin1(r.caption);
        // The search goes down through nested menus, so mnuFileUpload is found although it sits
        // inside mnuFile. It looks for QMenu objects only, so the action that bears the same name
        // as its menu is not picked up by mistake.
        QMenu* parent =
            *r.parent != '\0' ? findChild<QMenu*>(QString::fromLatin1(r.parent)) : nullptr;
        if (r.kind == Kind::Menu) {
            QMenu* m = parent != nullptr ? parent->addMenu(caption) : menuBar()->addMenu(caption);
            m->setObjectName(name);
            // The menu's own entry is a QAction of its own; with the same name, MenuItem can find
            // a whole submenu, for example to grey it out.
            m->menuAction()->setObjectName(name);
            continue;
        }
        // The parent is used here without a test for null: only a Menu row may leave it empty, and
        // a name that matches no menu built so far would crash at start-up.
        QAction* a =
            r.kind == Kind::Separator ? parent->addSeparator() : parent->addAction(caption);
        // Separators get their name too, before the loop leaves them, so that they can be looked
        // up like items. The steps below are for items that can be chosen.
        a->setObjectName(name);
        if (r.kind == Kind::Separator)
            continue;
        if (*r.key != '\0')
            a->setShortcut(QKeySequence(QString::fromLatin1(r.key)));
        if (r.kind == Kind::Check) {
            // No action group ties the check rows together, so Qt flips each mark on its own.
            // Items that exclude one another, such as the windows, need their marks set by code.
            a->setCheckable(true);
            // Setting a mark emits toggled but not triggered, so a row that starts checked, like
            // mnuViewOffline, does not run its command while the menus are built.
            a->setChecked(r.checked);
        }
        // The command and its number are copied into the lambda, so it does not depend on the
        // loop's row. With this window as the context object, the connection ends when the window
        // goes.
        if (r.command != nullptr)
            connect(a, &QAction::triggered, this,
                    [this, c = r.command, i = r.arg] { c(*this, i); });
        // A row without a command is greyed out. The window rows start greyed out although they
        // have one, because a window must be registered first: mnuWindowForm(0) begins checked but
        // disabled. The test goes by the start of the name, so any new item named that way starts
        // disabled as well.
        a->setEnabled(r.command != nullptr && !name.startsWith(QLatin1String("mnuWindowForm")));
    }
}

// Gives null for a name that no action has. OfflineEditingChosen and WindowMenuChosen use the
// result directly, so renaming a row in the table means changing the name there too.
QAction* frmMDIMain::MenuItem(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

} // namespace quarvelta
