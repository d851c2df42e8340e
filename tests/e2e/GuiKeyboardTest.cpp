// The real GUI on a virtual display against the board simulator on a pseudo-terminal, worked
// from the keyboard: the caption, going online and offline, and leaving by File > Exit.
#include "GuiTest.h"

namespace quarvelta::test {
namespace {

// How many times the simulator received this byte (hex), from its log.
int ReceivedCount(const QString& log, const QString& hex) {
    return int(ReceivedHex(log).count(hex));
}

// Online and reading: the last attention byte (0xFF of a greeting or a mode switch) has been
// followed by the addresses of reads, so no attention byte of the going online is still to come.
bool ReadingAfterAttention(const QString& log) {
    const QStringList received = ReceivedHex(log);
    const qsizetype last = received.lastIndexOf(QStringLiteral("FF"));
    return last >= 0 && received.size() - last > 3;
}

using GuiKeyboard = GuiTest;

TEST_F(GuiKeyboard, GoesOnlineAndOfflineByKeysAndExitsAtOnceWithTheGoodbyeByte) {
    // At the wire speed of a real line the log of an online window stays small enough for the
    // pipe it is read from (a board that cannot write its log would stop answering).
    BoardSim sim({QStringLiteral("--log"), QStringLiteral("--wire-speed"), QStringLiteral("9600")});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));
    EXPECT_EQ(gui.WindowName(gui.MainWindow()), QStringLiteral("QUARVELTA - [unnamed]"));

    gui.Keys({QStringLiteral("F3")}); // View > Online Data: the greeting
    QString log;
    PollUntil(
        [&] {
            log += sim.LogSoFar();
            return ReceivedCount(log, QStringLiteral("FF")) >= 1;
        },
        10000, 0);
    EXPECT_GE(ReceivedCount(log, QStringLiteral("FF")), 1) << log.toStdString();
    const int online = ReceivedCount(log, QStringLiteral("FF"));
    gui.Keys({QStringLiteral("F4")}); // offline: the goodbye
    gui.Keys({QStringLiteral("F3")});
    // Online again: the goodbye and the new greeting have come, and reads after them.
    EXPECT_TRUE(PollUntil(
        [&] {
            log += sim.LogSoFar();
            return ReceivedCount(log, QStringLiteral("FF")) >= online + 2 &&
                   ReadingAfterAttention(log);
        },
        10000, 0))
        << "not online again\n"
        << log.toStdString();
    const int beforeExit = ReceivedCount(log, QStringLiteral("FF"));

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x")); // File > Exit, nothing to save
    EXPECT_EQ(gui.WaitForExit(5000), 0) << gui.Output();
    PollUntil(
        [&] {
            log += sim.LogSoFar();
            return ReceivedCount(log, QStringLiteral("FF")) > beforeExit;
        },
        5000, 0);
    EXPECT_GT(ReceivedCount(log, QStringLiteral("FF")), beforeExit); // the goodbye on exit
}

} // namespace
} // namespace quarvelta::test
