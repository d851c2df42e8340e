#pragma once
// The start of every end-to-end test of the real GUI: skipped where no virtual display can
// run, a program folder of its own, and the GUI started on it (against a simulated board on a
// pseudo-terminal, or on no board), its main window shown before the first key.
#include "E2eSupport.h"
#include "support/GuiSession.h"

#include <QStringList>
#include <QTemporaryDir>

namespace quarvelta::test {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = GuiSession::Missing(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(gui.DisplayUp()) << "Xvfb did not start";
    }

    // quarvelta with --program-dir and the arguments; the test stops when it does not show
    // its main window (use under ASSERT_NO_FATAL_FAILURE).
    void StartGui(const QStringList& args = {}) {
        ASSERT_TRUE(
            gui.Start(BinPath("quarvelta"),
                      QStringList{QStringLiteral("--program-dir"), programDir.path()} + args))
            << "the main window did not show\n"
            << gui.Output();
    }
    // The same with the simulator's pseudo-terminal as the serial device.
    void StartGuiOn(const BoardSim& sim, const QStringList& args = {}) {
        ASSERT_FALSE(sim.Device().isEmpty()) << "the board simulator gave no device";
        StartGui(QStringList{QStringLiteral("--device"), sim.Device()} + args);
    }

    QTemporaryDir programDir;
    GuiSession gui;
};

} // namespace quarvelta::test
