// Comparing before a download in the real GUI on a virtual display, worked by keyboard: File >
// Compare with Controller... looked at and closed, then the differences offered by the set-up
// download's question and "Download File to Controller" there, after which the board holds the
// working data set's set-up again and everything else as it was.
#include "DataSetImage.h"
#include "E2eSupport.h"
#include "GuiTest.h"
#include "link/ProgramFileHelpers.h"

namespace quarvelta::test {
namespace {

class GuiCompare : public GuiTest {
protected:
    void Answer(const QString& titlePattern, const QStringList& keys) {
        gui.Answer(titlePattern, keys, 20000);
    }
};

TEST_F(GuiCompare, ComparedThenTheSetUpDownloadedFromTheOfferedDifferences) {
    const DataSet working = DefaultDataSet(VersionKey()); // what the GUI starts with
    DataSet inBoard = working;
    inBoard.Value[kItemMaxOn] = 150;
    inBoard.Value[size_t(ShiftItem(5))] = 2222;
    inBoard.Value[size_t(CycleItem(77, 1))] = 321;
    const QString image = programDir.path() + QStringLiteral("/before.bin");
    const QString dump = programDir.path() + QStringLiteral("/after.bin");
    WriteFile(image, MemoryImage(inBoard));
    BoardSim sim({QStringLiteral("--load"), image, QStringLiteral("--dump"), dump});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));
    gui.Keys({QStringLiteral("F3")}); // online: the keys after it wait for the greeting

    // File > Compare with Controller...: everything is read, the differences are looked at
    // (the section box on its first section) and the window closed: nothing is written.
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("m"));
    Answer(QStringLiteral("^Compare with Controller$"),
           {QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("alt+c")});
    EXPECT_TRUE(gui.WaitForWindow(QStringLiteral("^Data Download$"), 1000).isEmpty());

    // File > Download (restore) Data > Set-up Data: the question offers the differences of the
    // set-up, and "Download File to Controller" there downloads that section.
    ASSERT_NO_FATAL_FAILURE(gui.OpenMenu(QStringLiteral("alt+f")));
    gui.Keys({QStringLiteral("n"), QStringLiteral("Return")});
    Answer(QStringLiteral("^Data Download$"), {QStringLiteral("alt+s")});
    Answer(QStringLiteral("^Compare with Controller$"), {QStringLiteral("alt+d")});
    EXPECT_TRUE(gui.WaitForWindow(QStringLiteral("^Data Download$"), 500).isEmpty());

    // File > Exit, nothing to save; the menu opens once the download's progress window (modal)
    // has closed.
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(15000), 0) << gui.Output();
    ASSERT_EQ(sim.Stop(), 0);
    const QByteArray after = ReadFile(dump);
    ASSERT_EQ(after.size(), 65536);
    // The set-up is the working data set's again; the shift count and the label item, which
    // were only looked at, are as they were.
    DataSet expectedSet = working;
    expectedSet.Value[size_t(ShiftItem(5))] = 2222;
    expectedSet.Value[size_t(CycleItem(77, 1))] = 321;
    const QByteArray expected = MemoryImage(expectedSet);
    for (int i = 0; i <= kDataCount; ++i) {
        const AddressParse p = ParseAddress(working.Address[size_t(i)]);
        EXPECT_EQ(after.mid(qsizetype(p.address.number), p.address.Width()),
                  expected.mid(qsizetype(p.address.number), p.address.Width()))
            << "item " << i;
    }
}

} // namespace
} // namespace quarvelta::test
