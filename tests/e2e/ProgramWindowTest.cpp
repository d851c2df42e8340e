// A program download in its progress window over a pseudo-terminal, the window closed
// half-way: the real port's clean stop.
#include "E2eSupport.h"
#include "link/BoardConstants.h"
#include "link/ProgramFileHelpers.h"
#include "link/QtSerialLink.h"
#include "support/ScriptedPrompts.h"
#include "support/TransferWindow.h"

#include <QPointer>

namespace quarvelta::test {
namespace {

TEST(e2eProgramWindow, ClosedHalfWayLeavesTheBoardDisarmedWithTheRecordsSentSoFar) {
    QTemporaryDir dir;
    FileSet files{dir.path() + QStringLiteral("/P")};
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    const QByteArray image = RandomBytes(0x100, 4); // sixteen records
    ObjcopyHex(dir.path(), image, 0x4000, files.Path("hex"));
    const QString dump = dir.path() + QStringLiteral("/memory.bin");
    BoardSim sim({QStringLiteral("--dump"), dump});
    ASSERT_FALSE(sim.Device().isEmpty());

    SteadyClock clock;
    ScriptedPrompts prompts;
    RSComm link(prompts, clock, dir.path());
    QtSerialLink port(clock, sim.Device());
    link.OpenRSComm(port);
    ASSERT_TRUE(link.OnlineMode);
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    prompts.Answer(PromptAnswer::Yes);
    QPointer<TransferWindow> w = new TransferWindow(link, std::make_unique<ProgramDownload>(link));
    w->afterStep = [&link](TransferWindow& win) {
        if (link.TransferRecordsDone() == 5)
            win.deleteLater();
    };
    RunWindow(w);
    ASSERT_FALSE(w);

    const int done = link.TransferRecordsDone();
    EXPECT_GE(done, 5);
    EXPECT_LT(done, 16);
    EXPECT_FALSE(link.InProgramMode());
    // The port goes without another word from the link (whose next attention would end
    // program-load mode too): what the board holds now is the window's doing.
    port.Close();
    EXPECT_EQ(sim.Stop(), 0);
    const QByteArray memory = ReadFile(dump);
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(memory.mid(0x4000, done * 16), image.left(done * 16));
    EXPECT_EQ(memory.mid(0x4000 + done * 16, 0x100 - done * 16),
              QByteArray(0x100 - done * 16, '\0'));
    EXPECT_EQ(memory.mid(0xEFF0, 6), QByteArray("QVDEMO")); // the old identity stays
    // Only leaving program-load mode clears the key.
    EXPECT_EQ(memory[board::kLoadEnableAddress], '\0');
}

} // namespace
} // namespace quarvelta::test
