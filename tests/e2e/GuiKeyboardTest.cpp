// The real GUI on a virtual display against the board simulator on a pseudo-terminal, worked
// from the keyboard: the caption, going online and offline, and leaving by File > Exit.
#include "E2eSupport.h"
#include "support/GuiSession.h"

#include <QElapsedTimer>
#include <QThread>

namespace quarvelta::test {
namespace {

// How many times the simulator received this byte (hex), from its log.
int ReceivedCount(const QString& log, const QString& hex) {
    return int(ReceivedHex(log).count(hex));
}

TEST(GuiKeyboard, GoesOnlineAndOfflineByKeysAndExitsAtOnceWithTheGoodbyeByte) {
    if (const QString why = GuiSession::Missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // At the wire speed of a real line the log of an online window stays small enough for the
    // pipe it is read from (a board that cannot write its log would stop answering).
    BoardSim sim({QStringLiteral("--log"), QStringLiteral("--wire-speed"), QStringLiteral("9600")});
    ASSERT_FALSE(sim.Device().isEmpty());
    QTemporaryDir programDir;
    GuiSession gui;
    ASSERT_TRUE(gui.DisplayUp());
    ASSERT_TRUE(gui.Start(BinPath("quarvelta"), {QStringLiteral("--program-dir"), programDir.path(),
                                                 QStringLiteral("--device"), sim.Device()}))
        << gui.App().readAll().toStdString();
    EXPECT_EQ(gui.WindowName(gui.MainWindow()), QStringLiteral("QUARVELTA - [unnamed]"));

    gui.Keys({QStringLiteral("F3")}); // View > Online Data: the greeting
    QString log;
    QElapsedTimer t;
    t.start();
    while (ReceivedCount(log, QStringLiteral("FF")) < 1 && t.elapsed() < 10000) {
        log += sim.LogSoFar();
    }
    EXPECT_GE(ReceivedCount(log, QStringLiteral("FF")), 1) << log.toStdString();
    gui.Keys({QStringLiteral("F4")}); // offline: the goodbye
    gui.Keys({QStringLiteral("F3")});
    QThread::msleep(300);
    log += sim.LogSoFar();
    const int beforeExit = ReceivedCount(log, QStringLiteral("FF"));

    gui.Keys({QStringLiteral("alt+f")}); // File > Exit, nothing to save
    QThread::msleep(500); // the menu opens before its item's key comes, even on a loaded machine
    gui.Keys({QStringLiteral("x")});
    EXPECT_EQ(gui.WaitForExit(5000), 0) << gui.App().readAll().toStdString();
    QThread::msleep(200);
    log += sim.LogSoFar();
    EXPECT_GT(ReceivedCount(log, QStringLiteral("FF")), beforeExit); // the goodbye on exit
}

} // namespace
} // namespace quarvelta::test
