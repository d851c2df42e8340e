// The real GUI on a virtual display against the board simulator on a pseudo-terminal, worked
// from the keyboard: the Color Control and I/O States windows read the board in their pass
// order, and an ON duration typed into Color Control reaches the working value and the label
// store.
#include "GuiTest.h"
#include "link/Address.h"

#include <QFile>

#include <initializer_list>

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

} // namespace
} // namespace quarvelta::test
