// The real GUI on a virtual display, worked from the keyboard: the report set-up dialog, then
// Print Report on a computer without a printer, which offers the report as a PDF instead.
#include "GuiTest.h"
#include "report/PdfReadBack.h"

#include <QFileInfo>

namespace quarvelta::test {
namespace {

using GuiReport = GuiTest;

TEST_F(GuiReport, LabelsFiveToSevenThenPrintWithoutAPrinterSavesThemAsAPdf) {
    const QString pdf = programDir.filePath(QStringLiteral("labels.pdf"));
    // No print system answers here, whatever the machine has.
    gui.SetEnv(QStringLiteral("CUPS_SERVER"), programDir.filePath(QStringLiteral("no-cups")));
    ASSERT_NO_FATAL_FAILURE(StartGui());

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("r")); // File > Report Setup
    const QString setup = gui.WaitForWindow(QStringLiteral("^Report Set-up$"));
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

    gui.Keys({QStringLiteral("ctrl+p")}); // File > Print Report...
    const QString question = gui.WaitForWindow(QStringLiteral("^QUARVELTA$"));
    ASSERT_FALSE(question.isEmpty()) << gui.Output();
    gui.Keys({QStringLiteral("y")}, question); // save it as a PDF instead
    const QString save = gui.WaitForWindow(QStringLiteral("^Export Report as PDF$"));
    ASSERT_FALSE(save.isEmpty()) << gui.Output();
    gui.Type(pdf, save);
    gui.Keys({QStringLiteral("Return")}, save);
    ASSERT_TRUE(PollUntil([&] { return QFileInfo(pdf).size() > 0; }, 20000)) << "no PDF written\n"
                                                                             << gui.Output();

    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("QUARVELTA Report: [unnamed]")));
    EXPECT_EQ(LabelRows(pages[2]), (QList<int>{5, 6, 7}));

    // File > Exit, nothing to save (again if the keys came while the wait box still stood).
    int exit = -1;
    for (int i = 0; i < 3 && exit < 0; ++i) {
        gui.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        exit = gui.WaitForExit(5000);
    }
    EXPECT_EQ(exit, 0) << gui.Output();
}

} // namespace
} // namespace quarvelta::test
