// The real GUI on a virtual display, worked from the keyboard: the report set-up dialog, then
// Print Report on a computer without a printer, which offers the report as a PDF instead.
#include "E2eSupport.h"
#include "report/PdfReadBack.h"
#include "support/GuiSession.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace quarvelta::test {
namespace {

bool WaitForFile(const QString& path, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

TEST(GuiReport, LabelsFiveToSevenThenPrintWithoutAPrinterSavesThemAsAPdf) {
    if (const QString why = GuiSession::Missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir programDir;
    const QString pdf = programDir.filePath(QStringLiteral("labels.pdf"));
    GuiSession gui;
    ASSERT_TRUE(gui.DisplayUp());
    // No print system answers here, whatever the machine has.
    gui.SetEnv(QStringLiteral("CUPS_SERVER"), programDir.filePath(QStringLiteral("no-cups")));
    ASSERT_TRUE(
        gui.Start(BinPath("quarvelta"), {QStringLiteral("--program-dir"), programDir.path()}))
        << gui.App().readAll().toStdString();

    gui.Keys({QStringLiteral("alt+f"), QStringLiteral("r")}); // File > Report Setup
    const QString setup = gui.WaitForWindow(QStringLiteral("^Report Set-up$"));
    ASSERT_FALSE(setup.isEmpty()) << gui.App().readAll().toStdString();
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
    ASSERT_FALSE(question.isEmpty()) << gui.App().readAll().toStdString();
    gui.Keys({QStringLiteral("y")}, question); // save it as a PDF instead
    const QString save = gui.WaitForWindow(QStringLiteral("^Export Report as PDF$"));
    ASSERT_FALSE(save.isEmpty()) << gui.App().readAll().toStdString();
    gui.Type(pdf, save);
    gui.Keys({QStringLiteral("Return")}, save);
    ASSERT_TRUE(WaitForFile(pdf, 20000)) << gui.App().readAll().toStdString();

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
    EXPECT_EQ(exit, 0) << gui.App().readAll().toStdString();
}

} // namespace
} // namespace quarvelta::test
