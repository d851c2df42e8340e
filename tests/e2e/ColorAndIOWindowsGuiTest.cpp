// The real GUI on a virtual display against the board simulator on a pseudo-terminal, worked
// from the keyboard: the Color Control and I/O States windows read the board in their pass
// order, an ON duration typed into Color Control reaches the working value and the label
// store, and a label recall cut off by a lost board is offered again when a board is back.
#include "GuiTest.h"
#include "link/Address.h"

#include <QFile>

#include <initializer_list>
#include <memory>

namespace quarvelta::test {
namespace {

// The address bytes of one pass of reads (high byte, then low byte, per byte read).
QByteArray PassBytes(std::initializer_list<const char*> addresses) {
    QByteArray bytes;
    for (const char* a : addresses) {
        const ParsedAddress p = ParseAddress(QLatin1String(a)).address;
        for (int k = 0; k < p.Width(); ++k) {
            const int n = int(p.number) + k;
            bytes.append(char(n / 256));
            bytes.append(char(n % 256));
        }
    }
    return bytes;
}

// Reads the log until it holds a whole pass, or the time is up.
bool WaitForPass(BoardSim& sim, QString& log, const QByteArray& pass, int ms) {
    return PollUntil(
        [&] {
            log += sim.LogSoFar();
            return ReceivedBytes(log).contains(pass);
        },
        ms, 0);
}

// The address and data bytes of a byte written, as the board receives them.
QByteArray WriteBytes(int address, int value) {
    QByteArray bytes;
    bytes.append(char(address / 256));
    bytes.append(char(address % 256));
    bytes.append(char(value));
    return bytes;
}

using GuiColorAndIOWindows = GuiTest;

TEST_F(GuiColorAndIOWindows, PassesReadInOrderAndATypedOnDurationIsWrittenTwice) {
    QTemporaryDir& work = programDir;
    const QString dump = work.filePath(QStringLiteral("board.bin"));
    BoardSim sim({QStringLiteral("--log"), QStringLiteral("--wire-speed"), QStringLiteral("9600"),
                  QStringLiteral("--dump"), dump, QStringLiteral("--poke-word"),
                  QStringLiteral("690=650"), QStringLiteral("--poke"), QStringLiteral("692=200"),
                  QStringLiteral("--poke-word"), QStringLiteral("730=200")});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));

    gui.Keys({QStringLiteral("F3")});                           // online
    gui.MenuItem(QStringLiteral("alt+w"), QStringLiteral("4")); // Window > 4 Color Control
    QString log;
    EXPECT_TRUE(WaitForPass(
        sim, log, PassBytes({"F119", "W686", "B720", "B721", "B722", "B723", "B724", "B725",
                             "B726", "B727", "W730", "W732", "W734", "W736", "W738", "W740",
                             "W742", "W744", "W520", "W522", "B100", "B61"}),
        15000));

    // #&1: ON of ductor 1 (CYCLE 200 allows 0..140): 40, Enter.
    gui.Keys({QStringLiteral("alt+1")});
    gui.Type(QStringLiteral("40"));
    gui.Keys({QStringLiteral("Return")});
    // The working value (B720) and label 0's store (B3100) written.
    EXPECT_TRUE(PollUntil(
        [&] {
            log += sim.LogSoFar();
            const QByteArray received = ReceivedBytes(log);
            return received.contains(WriteBytes(720, 40)) &&
                   received.contains(WriteBytes(3100, 40));
        },
        10000, 0))
        << "the ON duration was not written";

    gui.MenuItem(QStringLiteral("alt+w"), QStringLiteral("5")); // Window > 5 I/O States
    EXPECT_TRUE(WaitForPass(sim, log,
                            PassBytes({"F80", "F81", "W162", "W164", "B166", "B167", "W180", "W112",
                                       "W184", "W186", "W188", "W170", "B100", "B131", "W110"}),
                            15000));

    gui.Keys({QStringLiteral("F4")});
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    // The entry changed the data set: the tool asks whether to save it; no.
    const QString ask = gui.WaitForWindow(QStringLiteral("^QUARVELTA$"), 5000);
    ASSERT_FALSE(ask.isEmpty()) << "no question about the changed data set";
    gui.KeysTo(ask, {QStringLiteral("n")});
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    log += sim.LogSoFar();
    ASSERT_EQ(sim.Stop(), 0);

    QFile image(dump);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray memory = image.readAll();
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(uint8_t(memory[720]), 40);  // the working value
    EXPECT_EQ(uint8_t(memory[3100]), 40); // label 0's stored entry
}

// Label 5 in use, 7 typed, the board gone half way through the recall: once a board answers
// again and the tool is online, the window says which label is only partly in the controller,
// and Yes recalls it. The tool's serial device is a link that is pointed at a new simulator.
TEST_F(GuiColorAndIOWindows, ARecallCutByALostBoardIsOfferedAgainWhenTheBoardIsBack) {
    const QStringList board{
        QStringLiteral("--poke"),      QStringLiteral("46=128"), // F119: access
        QStringLiteral("--poke-word"), QStringLiteral("686=5"),   QStringLiteral("--poke-word"),
        QStringLiteral("690=650"),     QStringLiteral("--poke"),  QStringLiteral("692=200"),
        QStringLiteral("--poke"),      QStringLiteral("3310=70"), // label 7's #1
        QStringLiteral("--poke-word"), QStringLiteral("3320=500")};
    const QString device = programDir.filePath(QStringLiteral("board"));
    auto slow = std::make_unique<BoardSim>(QStringList{QStringLiteral("--log"),
                                                       QStringLiteral("--reply-delay-ms"),
                                                       QStringLiteral("40")} +
                                           board);
    ASSERT_TRUE(QFile::link(slow->Device(), device));
    ASSERT_NO_FATAL_FAILURE(StartGui({QStringLiteral("--device"), device}));

    gui.Keys({QStringLiteral("F3")});
    gui.MenuItem(QStringLiteral("alt+w"), QStringLiteral("4"));
    QString log;
    ASSERT_TRUE(WaitForPass(*slow, log, PassBytes({"B61"}), 30000)) << gui.Output();
    gui.Keys({QStringLiteral("alt+l")});
    gui.Type(QStringLiteral("7"));
    gui.Keys({QStringLiteral("Return")});
    // The number written, the recall under way: the board goes.
    ASSERT_TRUE(PollUntil(
        [&] {
            log += slow->LogSoFar();
            return ReceivedBytes(log).contains(WriteBytes(686, 7));
        },
        15000, 0));
    slow.reset();

    const QString dump = programDir.filePath(QStringLiteral("board.bin"));
    BoardSim back(QStringList{QStringLiteral("--dump"), dump} + board);
    ASSERT_TRUE(QFile::remove(device));
    ASSERT_TRUE(QFile::link(back.Device(), device));
    gui.Keys({QStringLiteral("F3")});
    // "Label 7 is only partly in the controller." ... "Do you wish to recall label 7 again?"
    gui.Answer(QStringLiteral("^Color Control$"), {QStringLiteral("Return")}, 30000);
    gui.Keys({QStringLiteral("F4")});
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    if (const QString ask = gui.WaitForWindow(QStringLiteral("^QUARVELTA$"), 5000); !ask.isEmpty())
        gui.KeysTo(ask, {QStringLiteral("n")}); // the changed data set is not saved
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    ASSERT_EQ(back.Stop(), 0);
    QFile image(dump);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray memory = image.readAll();
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(uint8_t(memory[686]), 7);
    EXPECT_EQ(uint8_t(memory[720]), 70);                               // label 7's ON of #1
    EXPECT_EQ(uint8_t(memory[730]) + 256 * uint8_t(memory[731]), 500); // and its CYCLE
}

} // namespace
} // namespace quarvelta::test
