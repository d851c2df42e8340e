// View > Target Board Interface in the whole main window: the program file dialog, no online
// question, the window going online by itself and leaving the tool online when it closes.
#include "support/ShellFixture.h"

#include "link/ProgramFileHelpers.h"
#include "windows/frmTargetBoard.h"

#include <QLabel>
#include <QPushButton>

namespace quarvelta::test {
namespace {

class TargetBoardMenuTest : public ShellFixture {};

TEST_F(TargetBoardMenuTest, OpensOfflineWithoutAQuestionAndBringsTheLinkOnline) {
    FileSet set{dir.path() + QStringLiteral("/P")};
    set.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    ObjcopyHex(dir.path(), RandomBytes(0x40, 5), 0x4000, set.Path("hex"));
    board.Poke(8177, 0x5C);
    ASSERT_TRUE(Item(QStringLiteral("mnuViewTargetBoardStatus"))->isEnabled());
    dialogs.Answer(set.Kdx());
    QString lastFault, onDiskName;
    bool modal = false;
    WhenModalUntil(QStringLiteral("frmTargetBoard"), [&](QWidget* w) {
        auto* window = static_cast<frmTargetBoard*>(w);
        if (window->FirstPassRunning() || !main->Link().OnlineMode)
            return false;
        modal = window->isModal();
        lastFault = window->findChild<QLabel*>(QStringLiteral("lblTargetBoard(1)"))->text();
        onDiskName = window->findChild<QLabel*>(QStringLiteral("lblRevIdentOnDisk(0)"))->text();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
        return true;
    });
    Item(QStringLiteral("mnuViewTargetBoardStatus"))->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("Kaldex Files(*.kdx)|*.kdx|"));
    EXPECT_TRUE(prompts.Messages().empty()); // no "Program Offline" question
    EXPECT_TRUE(modal);
    EXPECT_EQ(lastFault, QStringLiteral("Last Fault: Code = 5CH"));
    EXPECT_EQ(onDiskName, QStringLiteral("ABC"));
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
    EXPECT_EQ(u.gProgramFilePath, set.Kdx());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace quarvelta::test
