// The real GUI on a virtual display against the board simulator on a pseudo-terminal, worked
// from the keyboard: a value typed into the Set-up window goes into the change journal, View >
// Change Journal shows it, and its Save... writes it as CSV.
#include "GuiTest.h"

#include <QFile>

namespace quarvelta::test {
namespace {

using GuiChangeJournal = GuiTest;

TEST_F(GuiChangeJournal, ATypedValueIsShownAndSavedWithItsPortAndBothValues) {
    const QString csv = programDir.filePath(QStringLiteral("journal.csv"));
    BoardSim sim({QStringLiteral("--poke"), QStringLiteral("692=120")});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));

    gui.Keys({QStringLiteral("F3")}); // online
    const QImage before = gui.Picture(gui.MainWindow());
    gui.MenuItem(QStringLiteral("alt+w"), QStringLiteral("2")); // Set-up Parameters
    ASSERT_TRUE(gui.WaitForPictureChange(gui.MainWindow(), before)) << "no Set-up window";
    gui.Keys({QStringLiteral("alt+a")}); // M&aximum ON Duration
    gui.Type(QStringLiteral("180"));
    gui.Keys({QStringLiteral("Return")});

    gui.MenuItem(QStringLiteral("alt+v"), QStringLiteral("c")); // View > Change Journal
    const QString journal = gui.WaitForWindow(QStringLiteral("^Change Journal$"));
    ASSERT_FALSE(journal.isEmpty()) << gui.Output();
    gui.KeysTo(journal, {QStringLiteral("alt+s")});
    const QString dialog = gui.WaitForWindow(QStringLiteral("^Save Change Journal$"));
    ASSERT_FALSE(dialog.isEmpty()) << gui.Output();
    gui.Type(csv, dialog);
    gui.KeysTo(dialog, {QStringLiteral("Return")});
    ASSERT_TRUE(PollUntil([&] { return QFile::exists(csv); }, 10000)) << gui.Output();
    gui.KeysTo(journal, {QStringLiteral("Escape")});
    EXPECT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Change Journal$"), journal));

    gui.Keys({QStringLiteral("F4")});
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    if (const QString ask = gui.WaitForWindow(QStringLiteral("^QUARVELTA$"), 3000); !ask.isEmpty())
        gui.KeysTo(ask, {QStringLiteral("n")}); // "Save Changes to File?"
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();

    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Time,User,Host,Port,Board,Address,Meaning,Old value,New "
                                    "value"))
        << lines[0].toStdString();
    // Newest first; the Set-up window commits the typed value again when the field loses the
    // focus, so the oldest line is the one that changed it.
    const QList<QByteArray> first = lines.back().trimmed().split(',');
    ASSERT_EQ(first.size(), 9) << lines.back().toStdString();
    EXPECT_EQ(QString::fromUtf8(first[3]), sim.Device());
    EXPECT_EQ(first[5], "B692");
    EXPECT_EQ(first[6], "Maximum ON duration");
    EXPECT_EQ(first[7], "120");
    EXPECT_EQ(first[8], "180");
}

} // namespace
} // namespace quarvelta::test
