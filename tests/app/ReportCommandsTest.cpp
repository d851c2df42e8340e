// The report's File menu commands in the main window: Report Setup, Print Report (printer
// dialog, wait box, copies, no printer, printer errors), Print Preview and Export Report as
// PDF, read back from the PDF files they write.
#include "app/uiReportCommands.h"
#include "data/SetupFile.h"
#include "e2e/E2eSupport.h"
#include "report/PagedPrinter.h"
#include "report/PdfReadBack.h"
#include "support/ShellFixture.h"
#include "windows/frmWaitDisplay.h"

#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>

#include <functional>

namespace quarvelta {
namespace {

using namespace test;

// The printer dialog as a user answers it: false is Cancel.
class FakePrinters final : public PrinterChoice {
public:
    // The answer PrinterInstalled gives. Set it to false before triggering Print Report to reach
    // the question that offers a PDF instead.
    bool installed = true;
    std::function<bool(QPrinter&)> choose;
    // Counts the calls of Choose, cancelled ones included, so a test can tell a dialog that was
    // cancelled from one that never came up.
    int dialogs = 0;

    bool PrinterInstalled() override { return installed; }
    bool Choose(QPrinter& printer, QWidget*) override {
        ++dialogs;
        // Calling an empty std::function throws, so choose is tested first: a test that sets none
        // gets the same answer as Cancel.
        return choose && choose(printer);
    }
};

// Every wait box shown, with its text.
class WaitBoxWatch final : public QObject {
public:
    // A filter on the application object sees the events of the widgets in its thread, so boxes
    // created deep inside a command are caught without a pointer to them.
    WaitBoxWatch() { qApp->installEventFilter(this); }
    ~WaitBoxWatch() override { qApp->removeEventFilter(this); }
    QStringList shown;

    // Tells whether a wait box is visible at this moment, while shown keeps the history of boxes
    // that may be gone already.
    static bool OnScreen() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmWaitDisplay*>(w) != nullptr && w->isVisible())
                return true;
        return false;
    }

protected:
    // The text is taken as the Show event arrives, so a box has to have its text before it is
    // shown to be recorded with it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<frmWaitDisplay*>(o))
                shown << w->Text();
        // False lets the event go on to its receiver; true would swallow it.
        return false;
    }
};

// Page texts with each footer's date and time (which moves on between runs) taken out.
QStringList Undated(QStringList pages) {
    // Matches from the start of the line up to the page number, so "1 Jan 10:15   Page 2" becomes
    // "DATE Page 2". The page number is kept, which means the numbering is still compared. \s+
    // also spans a line break, in case the text read back puts the page number on a line of its
    // own.
    static const QRegularExpression footer(QStringLiteral("^[^\\n]*\\S\\s+(Page \\d+)[ \\t]*$"),
                                           QRegularExpression::MultilineOption);
    for (QString& p : pages)
        p.replace(footer, QStringLiteral("DATE \\1"));
    return pages;
}

// Runs the report commands through the real menu items, with the printer dialog replaced by
// printers and the wait boxes recorded by waits. Each test also checks, in TearDown, that no
// message came up over a wait box.
class ReportCommandsTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        report.SetLocale(QLocale::c()); // as quarvelta-cli under LC_ALL=C
        main->Reports().SetPrinters(printers);
        // Every message is shown alone: never with the wait box still behind it.
        prompts.OnShow([this](const ScriptedPrompts::Shown&) {
            // Once true it stays true: a later message that is shown properly must not hide an
            // earlier one that was not.
            waitBoxBehindMessage = waitBoxBehindMessage || WaitBoxWatch::OnScreen();
        });
    }
    void TearDown() override {
        // Checked here rather than in the tests, so it also counts when a failed ASSERT has ended
        // the test body early.
        EXPECT_FALSE(waitBoxBehindMessage);
        ShellFixture::TearDown();
    }

    // A set-up file with values the report shows, opened by File > Open.
    void OpenSetupFile() {
        // The values differ from each other so that a missing or swapped cell changes the page
        // text. Each label gets one value, in a ductor that moves on with the label: label 0 has
        // 100 in ductor 0, label 1 has 101 in ductor 1, and after kDuctorCount labels it starts at
        // ductor 0 again.
        DataSet d = DefaultDataSet(VersionKey());
        d.Value[ShiftItem(0)] = 1234;
        d.Value[kItemFeedbackMask] = 5;
        for (int n = 0; n < kLabelCount; ++n)
            d.Value[OnItem(n, n % kDuctorCount)] = 100 + n;
        // An ASSERT in a helper returns from the helper alone; the test that called it goes on,
        // though it is marked as failed.
        ASSERT_TRUE(WriteSetupFile(sdt, d));
        // The answer has to be waiting before the trigger, because the command asks for the file
        // while trigger() is still running.
        dialogs.Answer(sdt);
        Item(QStringLiteral("mnuFileOpen"))->trigger();
        ASSERT_EQ(main->Caption(), QStringLiteral("QUARVELTA - [demo.sdt]"));
        // Forgets the File > Open dialog, so that the tests can expect the export's dialog as the
        // first and single entry of dialogs.calls.
        dialogs.Reset();
    }

    // Returns the path whether or not the command wrote the file; callers find out by reading the
    // pages back. The dialog call and the wait box stay recorded, so a test that counts them again
    // has to clear them first.
    QString ExportPdf(const QString& name) {
        const QString path = dir.filePath(name);
        dialogs.Answer(path);
        Item(QStringLiteral("mnuFileExportPdf"))->trigger();
        return path;
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    FakePrinters printers;
    WaitBoxWatch waits;
    bool waitBoxBehindMessage = false;
    // Can be built from dir in an initializer because dir belongs to the base class, which is
    // constructed before these members.
    const QString sdt = dir.filePath(QStringLiteral("demo.sdt"));
};

TEST_F(ReportCommandsTest, ExportHasTheTextOfTheCommandLineReportWithTheSameOptions) {
    OpenSetupFile();
    // Each case states the same choice twice: as options for the command line and as settings of
    // the report object.
    const struct {
        QStringList cliOptions;
        std::function<void(modReport&)> set;
    } cases[] = {
        {{}, [](modReport&) {}},
        {{QStringLiteral("--sections"), QStringLiteral("shift,labels"), QStringLiteral("--labels"),
          QStringLiteral("90-450")},
         [](modReport& r) {
             // Switching off the set-up section is enough to match "shift,labels", since the other
             // two sections keep the state SetReportDefaults gave them.
             r.gReportSetup = false;
             r.gReportAllLabels = false;
             r.gReportLabelFrom = 90;
             r.gReportLabelTo = 450;
         }},
    };
    // Starts from the full environment and changes one variable, so the child process still finds
    // whatever else it needs. LC_ALL matches the C locale that SetUp gives the window's report.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cliOptions.join(u' ').toStdString());
        // Without this the label range of one case would carry over into the next.
        report.SetReportDefaults();
        c.set(report);
        const QString gui = ExportPdf(QStringLiteral("gui.pdf"));
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_TRUE(dialogs.calls[0].save);
        EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Export Report as PDF"));
        EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("PDF Files(*.pdf)|*.pdf|"));
        // The suggested name is the open file's with its ending changed: demo.sdt gives demo.pdf
        // in the same folder.
        EXPECT_EQ(dialogs.calls[0].initial, dir.filePath(QStringLiteral("demo.pdf")));
        dialogs.Reset();
        EXPECT_EQ(waits.shown,
                  QStringList{QStringLiteral("Generating Report, Please Standby ...")});
        waits.shown.clear();

        const QString cli = Path("cli.pdf");
        // The command line reads the set-up file from disk, while the window reports the data it
        // took in by File > Open, so equal pages also show that the values survived the opening.
        const CliResult r =
            RunCli(dir.path(), QStringList{QStringLiteral("report"), sdt, cli} + c.cliOptions, env);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QStringList pages = Undated(PdfPages(gui));
        // Two empty lists would compare equal below, so a minimum number of pages is required
        // first.
        ASSERT_GE(pages.size(), 2);
        EXPECT_EQ(pages, Undated(PdfPages(cli)));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("QUARVELTA Report: [demo.sdt]")));
        EXPECT_TRUE(prompts.Messages().empty());
    }
}

TEST_F(ReportCommandsTest, LabelsFiveToSevenAndOkThenTheReportPrintsLabelsFiveSixAndSeven) {
    OpenSetupFile();
    // Has to be arranged before the trigger, which does not return until the modal window is
    // closed.
    WhenModal(QStringLiteral("frmReportSetup"), [](QWidget* d) {
        // Keyboard focus belongs to the active window; without this focusWidget() could be null or
        // in another window.
        QApplication::setActiveWindow(d);
        auto* from = d->findChild<QLineEdit*>(QStringLiteral("txtLabels(0)"));
        // A line edit reached by Tab selects its whole text, so the 5 that is typed next replaces
        // the old value instead of being added to it.
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(from, QStringLiteral("5"));
        QTest::keyClick(from, Qt::Key_Return);
        // Typed into whichever field has the focus, not one found by name: this checks that Return
        // has moved on from the first field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
    });
    Item(QStringLiteral("mnuFilePrintSetup"))->trigger();
    ASSERT_FALSE(report.gReportAllLabels);

    const QStringList pages = PdfPages(ExportPdf(QStringLiteral("range.pdf")));
    // With three labels the label tables fit on the last page, index 2, which is the one read
    // below.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(LabelRows(pages[2]), (QList<int>{5, 6, 7}));
    EXPECT_EQ(LabelRows(pages[2], QStringLiteral("Cycle")), (QList<int>{5, 6, 7}));
}

TEST_F(ReportCommandsTest, PreviewShowsThePagesOfTheReport) {
    OpenSetupFile();
    const int expected = PdfPageCount(ExportPdf(QStringLiteral("all.pdf")));
    // Keeps an unreadable export, with a count of 0, from serving as the expected value.
    ASSERT_GE(expected, 4);
    // No page count can be -1, so the comparison at the end fails if the preview never opened.
    int shown = -1;
    // The handler is asked again for as long as it returns false. Zero pages means the preview is
    // not laid out yet, not that the report is empty.
    answers.push_back(ModalAnswer::Until(QStringLiteral("frmPrintPreview"), [&](QWidget* d) {
        auto* pages = d->findChild<QPrintPreviewWidget*>();
        if (pages == nullptr || pages->pageCount() == 0)
            return false;
        shown = pages->pageCount();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Print Preview"));
        // Ends the modal loop, which lets the trigger below return.
        static_cast<QDialog*>(d)->reject();
        return true;
    }));
    Item(QStringLiteral("mnuFilePrintPreview"))->trigger();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ReportCommandsTest, PrintReportGoesToTheChosenPrinterWithItsCopiesInsideTheWaitBox) {
    OpenSetupFile();
    // The export of the same data is the model for one copy.
    const QString single = ExportPdf(QStringLiteral("single.pdf"));
    waits.shown.clear();
    const QString out = Path("printed.pdf");
    printers.choose = [&](QPrinter& p) {
        // The dialog's "print to file", two copies: a printer that cannot make them itself.
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(out);
        // The layout of the exported PDF; other margins or another paper size could break the
        // pages elsewhere and spoil the comparison.
        p.setPageLayout(PdfPageSetup{}.Layout());
        p.setCopyCount(2);
        return true;
    };
    QApplication::setActiveWindow(main.get()); // back from the wait box of the export
    // Goes through the Ctrl+P shortcut, where the Cancel part below uses the menu item.
    EXPECT_TRUE(PressKey(Qt::Key_P, Qt::ControlModifier));
    EXPECT_EQ(printers.dialogs, 1);
    EXPECT_EQ(waits.shown, QStringList{QStringLiteral("Generating Report, Please Standby ...")});
    EXPECT_FALSE(WaitBoxWatch::OnScreen());
    EXPECT_TRUE(prompts.Messages().empty());
    const QStringList one = Undated(PdfPages(single));
    // The whole report twice over: three pages would be numbered 1, 2, 3, 1, 2, 3 and not 1 to 6,
    // nor 1, 1, 2, 2, 3, 3.
    EXPECT_EQ(Undated(PdfPages(out)), one + one); // each copy numbers its pages from 1

    // Cancel in the printer dialog ends the command without a word.
    printers.choose = [](QPrinter&) { return false; };
    waits.shown.clear();
    Item(QStringLiteral("mnuFilePrint"))->trigger();
    // The count runs on from the first print, so 2 means that the dialog was shown once more.
    EXPECT_EQ(printers.dialogs, 2);
    EXPECT_TRUE(waits.shown.isEmpty());
    EXPECT_TRUE(prompts.Messages().empty());
}

// No set-up file is opened here, which is why the report's heading says [unnamed].
TEST_F(ReportCommandsTest, WithoutAPrinterTheReportIsOfferedAsAPdf) {
    printers.installed = false;
    prompts.Answer(PromptAnswer::No);
    Item(QStringLiteral("mnuFilePrint"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(
        prompts.Last().text.startsWith(QStringLiteral("No printer is installed on this computer")));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("QUARVELTA"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Question);
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
    // After No the command ends: neither the file dialog nor the printer dialog follows.
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(printers.dialogs, 0);

    prompts.Answer(PromptAnswer::Yes);
    const QString pdf = Path("instead.pdf");
    dialogs.Answer(pdf);
    Item(QStringLiteral("mnuFilePrint"))->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Export Report as PDF"));
    EXPECT_EQ(dialogs.calls[0].initial, dir.filePath(QStringLiteral("*.pdf"))); // no file yet
    EXPECT_GE(PdfPageCount(pdf), 4);
    EXPECT_TRUE(PdfPageText(pdf, 1).contains(QStringLiteral("QUARVELTA Report: [unnamed]")));
}

TEST_F(ReportCommandsTest, PrinterErrorsAreToldWithTheirReasonOnceTheWaitBoxHasGone) {
    // The folder is never created, so opening the file fails whatever rights the user running the
    // tests has.
    const QString unwritable = Path("no-such-folder/report.pdf");
    const struct {
        const char* name;
        std::function<void()> run;
        QString title;
        // Each of these has to occur somewhere in the message; the rest of the wording is left
        // free.
        QStringList says;
    } cases[] = {
        {"the printer refuses the job",
         [this] {
             // A printer that cannot be opened, as a device that refuses the job.
             printers.choose = [](QPrinter& p) {
                 p.setOutputFormat(QPrinter::PdfFormat);
                 p.setOutputFileName(QString());
                 return true;
             };
             Item(QStringLiteral("mnuFilePrint"))->trigger();
         },
         QStringLiteral("Print Report"),
         {QStringLiteral("could not be printed"), QStringLiteral("did not accept the print job")}},
        {"the printer's PDF file cannot be written",
         [&] {
             printers.choose = [&](QPrinter& p) {
                 p.setOutputFormat(QPrinter::PdfFormat);
                 p.setOutputFileName(unwritable);
                 return true;
             };
             Item(QStringLiteral("mnuFilePrint"))->trigger();
         },
         QStringLiteral("Print Report"),
         {QStringLiteral("could not be written to"), unwritable}},
        {"the exported PDF file cannot be written",
         [&] {
             // The export takes its path from the file dialog, so here the bad path is given as
             // that dialog's answer and printers.choose plays no part.
             dialogs.Answer(unwritable);
             Item(QStringLiteral("mnuFileExportPdf"))->trigger();
         },
         QStringLiteral("Export Report as PDF"),
         {QStringLiteral("could not be written to"), unwritable}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes and messages of the previous case are dropped, since exactly one of each is
        // expected per case.
        waits.shown.clear();
        prompts.Clear();
        c.run();
        // One box was shown, so the failure came up while the report was being made and not in a
        // check beforehand.
        EXPECT_EQ(waits.shown.size(), 1);
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().title, c.title);
        EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
        for (const QString& s : c.says)
            EXPECT_TRUE(prompts.Last().text.contains(s)) << prompts.Last().text.toStdString();
        // The reason comes after the plain statement: a system's text, never empty.
        EXPECT_FALSE(
            prompts.Last().text.section(QStringLiteral("\r\n\r\n"), -1).trimmed().isEmpty());
        EXPECT_FALSE(QFile::exists(unwritable));
        EXPECT_FALSE(WaitBoxWatch::OnScreen());
    }
}

TEST_F(ReportCommandsTest, NoSectionSelectedIsToldInsteadOfAnEmptyJob) {
    report.gReportSetup = report.gReportShift = report.gReportLabels = false;
    // The settings stay as they are between the rounds, so each command has to make the check for
    // itself.
    for (const char* item : {"mnuFilePrint", "mnuFilePrintPreview", "mnuFileExportPdf"}) {
        SCOPED_TRACE(item);
        prompts.Clear();
        Item(QString::fromLatin1(item))->trigger();
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("selects no section")));
    }
    // Looked at after all three commands: the missing section is noticed before a printer or a
    // file is asked for and before a wait box appears.
    EXPECT_EQ(printers.dialogs, 0);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(waits.shown.isEmpty());
}

TEST(WaitDisplay, ShowsItsTextWhileTheJobRunsThenClosesItself) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        QString textDuringJob;
        bool visibleDuringJob = false;
        // The job needs the box, but the box is constructed with the job. The lambda therefore
        // holds this pointer by reference, and it is set before exec() runs the job.
        QPointer<frmWaitDisplay> box;
        frmWaitDisplay wait(mode, [&] {
            textDuringJob = box->Text();
            visibleDuringJob = box->isVisible();
        });
        box = &wait;
        // Nobody closes the box here; in both modes exec() has to return by itself.
        EXPECT_EQ(wait.exec(), QDialog::Accepted);
        EXPECT_FALSE(wait.isVisible());
        EXPECT_TRUE(wait.windowFlags().testFlag(Qt::FramelessWindowHint));
        if (mode == 1) {
            EXPECT_EQ(textDuringJob, QStringLiteral("Generating Report, Please Standby ..."));
            EXPECT_TRUE(visibleDuringJob);
        } else {
            EXPECT_EQ(wait.Text(), QStringLiteral("Please Standby ..."));
            EXPECT_TRUE(textDuringJob.isEmpty()); // only the report mode runs the job
        }
    }
}

} // namespace
} // namespace quarvelta
