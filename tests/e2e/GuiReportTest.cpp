// The real GUI on a virtual display, worked from the keyboard: the report set-up dialog, then
// Print Report on a computer without a printer, which offers the report as a PDF instead.
#include "GuiTest.h"
#include "report/PdfReadBack.h"

#include <QFileInfo>

namespace quarvelta::test {
namespace {

class GuiReport : public GuiTest {
protected:
    // The GUI where no print system answers, whatever the machine has.
    void Start() {
        gui.SetEnv(QStringLiteral("CUPS_SERVER"), programDir.filePath(QStringLiteral("no-cups")));
        ASSERT_NO_FATAL_FAILURE(StartGui());
    }
    // File > Report Setup; the dialog's window.
    QString OpenReportSetup() {
        gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("r"));
        return gui.WaitForWindow(QStringLiteral("^Report Set-up$"));
    }
    // File > Print Report..., saved as a PDF instead; the text of its pages.
    QStringList PrintToPdf() {
        const QString pdf = programDir.filePath(QStringLiteral("report.pdf"));
        gui.Keys({QStringLiteral("ctrl+p")});
        const QString question = gui.WaitForWindow(QStringLiteral("^QUARVELTA$"));
        EXPECT_FALSE(question.isEmpty()) << gui.Output();
        gui.Keys({QStringLiteral("y")}, question); // save it as a PDF instead
        const QString save = gui.WaitForWindow(QStringLiteral("^Export Report as PDF$"));
        EXPECT_FALSE(save.isEmpty()) << gui.Output();
        gui.Type(pdf, save);
        gui.Keys({QStringLiteral("Return")}, save);
        EXPECT_TRUE(PollUntil([&] { return QFileInfo(pdf).size() > 0; }, 20000))
            << "no PDF written\n"
            << gui.Output();
        return PdfPages(pdf);
    }
    // File > Exit, nothing to save (again if the keys came while the wait box still stood).
    void Exit() {
        int exit = -1;
        for (int i = 0; i < 3 && exit < 0; ++i) {
            gui.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
            exit = gui.WaitForExit(5000);
        }
        EXPECT_EQ(exit, 0) << gui.Output();
    }
};

TEST_F(GuiReport, LabelsFiveToSevenThenPrintWithoutAPrinterSavesThemAsAPdf) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString setup = OpenReportSetup();
    ASSERT_FALSE(setup.isEmpty()) << gui.Output();
    // Three check boxes and the selected option, then "from:".
    gui.Keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
              QStringLiteral("Tab")},
             setup);
    gui.Type(QStringLiteral("5"));
    gui.Keys({QStringLiteral("Return")}, setup);
    gui.Type(QStringLiteral("7"));
    gui.Keys({QStringLiteral("Return"), QStringLiteral("alt+o")}, setup);
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Report Set-up$")));

    const QStringList pages = PrintToPdf();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("QUARVELTA Report: [unnamed]")));
    EXPECT_EQ(LabelRows(pages[2]), (QList<int>{5, 6, 7}));
    Exit();
}

TEST_F(GuiReport, TabbingPastTheLabelRangeToOkKeepsAllLabels) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString setup = OpenReportSetup();
    ASSERT_FALSE(setup.isEmpty()) << gui.Output();
    // The check boxes, "All Labels (0-99)", "from:", "to:", "Full Report", then Ok pressed.
    QStringList keys;
    for (int i = 0; i < 7; ++i)
        keys << QStringLiteral("Tab");
    gui.Keys(keys << QStringLiteral("space"), setup);
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Report Set-up$"))) << gui.Output();

    QList<int> labels;
    for (const QString& page : PrintToPdf())
        labels << LabelRows(page);
    QList<int> all;
    for (int l = 0; l < 100; ++l)
        all << l;
    EXPECT_EQ(labels, all);
    Exit();
}

} // namespace
} // namespace quarvelta::test
