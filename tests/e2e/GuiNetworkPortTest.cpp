// The real GUI on a virtual display, worked by keyboard: a network port typed into the Comm
// Port window is kept in the user's settings, and going online reaches the board simulator
// through ser2net on 127.0.0.1.
#include "GuiTest.h"
#include "link/ProgramFileHelpers.h"
#include "support/Ser2Net.h"

namespace quarvelta::test {
namespace {

using GuiNetworkPort = GuiTest;

TEST_F(GuiNetworkPort, ANetworkPortTypedInCommPortSettingsTakesTheToolOnline) {
    QV_SER2NET_OR_SKIP();
    BoardSim sim({QStringLiteral("--log")});
    ASSERT_FALSE(sim.Device().isEmpty());
    Ser2Net server({{sim.Device(), Ser2Net::Kind::Rfc2217}});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    const QString trace = programDir.path() + QStringLiteral("/trace.txt");
    ASSERT_NO_FATAL_FAILURE(StartGui({QStringLiteral("--trace"), trace}));

    gui.Keys({QStringLiteral("ctrl+m")});
    const QString window = gui.WaitForWindow(QStringLiteral("^Comm Port Settings$"));
    ASSERT_FALSE(window.isEmpty()) << gui.Output();
    gui.TypeTo(window, QStringLiteral("4")); // the number's text is selected: 4 replaces it
    gui.KeysTo(window, {QStringLiteral("alt+d")});
    gui.TypeTo(window, server.Address(0));
    gui.KeysTo(window, {QStringLiteral("alt+s")});
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Comm Port Settings$"), window))
        << gui.Output();
    EXPECT_EQ(ReadFile(programDir.path() + QStringLiteral("/Support/RSPort.cfg")),
              QByteArray("4, 9600 \r\n"));
    EXPECT_EQ(ReadFile(programDir.path() + QStringLiteral("/Support/Settings.cfg")),
              QStringLiteral("PortDevice4=%1\r\n").arg(server.Address(0)).toLatin1());

    gui.Keys({QStringLiteral("F3")}); // online: the greeting, then the Main Display's reads
    const auto reading = [&] {
        return QString::fromUtf8(ReadFile(trace)).contains(QStringLiteral("mode switch    read"));
    };
    EXPECT_TRUE(PollUntil(reading, 15000)) << QString::fromUtf8(ReadFile(trace)).toStdString();
    gui.Keys({QStringLiteral("F4")});
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    const QString traced = QString::fromUtf8(ReadFile(trace));
    EXPECT_TRUE(traced.contains(QStringLiteral("greeting       port 4 at 9600")))
        << traced.toStdString();
    EXPECT_TRUE(traced.contains(QStringLiteral("in 55  ok"))) << traced.toStdString();
    server.Stop();
    sim.Stop();
    EXPECT_EQ(ReceivedHex(sim.Log()).value(0), QStringLiteral("FF")) << "the greeting came";
}

} // namespace
} // namespace quarvelta::test
