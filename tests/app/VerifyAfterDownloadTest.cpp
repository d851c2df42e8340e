// The verify after File > Download Program: the check box of the download question and the
// setting that remembers it, the read-back in the progress window, and stopping it by Esc.
#include "support/ShellFixture.h"

#include "data/ToolSettings.h"
#include "link/ProgramFileHelpers.h"
#include "link/ProgramTransfer.h"
#include "support/LinkFixture.h"
#include "windows/frmDownloadProg.h"

#include <QLabel>
#include <QTimer>

#include <map>

namespace quarvelta::test {
namespace {

// P.kdx/.rev/.hex in the folder: board type D, ident ABC, 512 bytes at 4000H.
QString MakeProgramSet(const QString& folder) {
    FileSet files{folder + QStringLiteral("/P")};
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    ObjcopyHex(folder, RandomBytes(0x200, 5), 0x4000, files.Path("hex"));
    return files.Kdx();
}

class VerifyMenuTest : public ShellFixture {
protected:
    // File > Download Program answered Yes throughout (the check box as given, if at all).
    void Download(std::optional<bool> check) {
        prompts.Clear();
        dialogs.Answer(kdx);
        if (check)
            prompts.SetCheckBox(*check);
        prompts.Answer(PromptAnswer::Yes); // "Program Download"
        prompts.Answer(PromptAnswer::Yes); // "Program Download - [ABC]"
        Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();
        main->BackgroundTimer().stop();
    }
    std::vector<QString> Titles() const {
        std::vector<QString> t;
        for (const auto& m : prompts.Messages())
            t.push_back(m.title);
        return t;
    }

    QString kdx = MakeProgramSet(dir.path());
};

TEST_F(VerifyMenuTest, TheProgressWindowsTitleNamesTheTransferUnderWay) {
    GoOnline();
    std::map<QString, QString> titleAt; // the progress window's title by message title
    prompts.OnShow([&](const ScriptedPrompts::Shown& m) {
        if (const auto* w = main->findChild<frmDownloadProg*>())
            titleAt[m.title] = w->windowTitle();
    });
    Download(true);
    EXPECT_EQ(titleAt[QStringLiteral("Program Download - [ABC]")],
              QStringLiteral("Program Download"));
    EXPECT_EQ(titleAt[QStringLiteral("Program Verify")], QStringLiteral("Program Verify"));
}

TEST_F(VerifyMenuTest, TheCheckBoxIsRememberedAndTheVerifyFindsAFailingCell) {
    GoOnline();
    Download(true);
    ASSERT_GE(prompts.Messages().size(), 2u);
    const ScriptedPrompts::Shown& question = prompts.Messages()[0];
    EXPECT_EQ(question.text, QStringLiteral("You are about to download \"P.kdx\" to the R2600."
                                            "\r\n\r\nDo you wish to continue?"));
    EXPECT_EQ(question.checkBox, QStringLiteral("&Verify after download"));
    EXPECT_FALSE(question.checked); // off until chosen
    EXPECT_EQ(Titles(), (std::vector<QString>{"Program Download", "Program Download - [ABC]",
                                              "Program Download", "Program Verify"}));
    EXPECT_EQ(prompts.Messages()[2].text, QStringLiteral("Program Download Complete!"));
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Program Verify Complete!")));
    EXPECT_EQ(ReadToolSettings(ToolSettingsPath(dir.path())).verifyAfterDownload, true);
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));

    // The next download starts with the box checked; a cell that does not keep its byte is
    // found by the read-back although every record's sum was right.
    board.Faults().corruptStoreAddress = 0x4010;
    Download(std::nullopt);
    EXPECT_TRUE(prompts.Messages()[0].checked);
    EXPECT_EQ(prompts.Messages()[2].text, QStringLiteral("Program Download Complete!"));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Verify"));
    EXPECT_TRUE(prompts.Last().text.startsWith(
        QStringLiteral("The program in the board is not the file's!\r\n\r\nFirst difference at "
                       "address 4010H")))
        << prompts.Last().text.toStdString();
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Error);

    // Unchecked again: no read-back, and the choice is kept.
    Download(false);
    EXPECT_EQ(Titles().back(), QStringLiteral("Program Download"));
    EXPECT_FALSE(ReadToolSettings(ToolSettingsPath(dir.path())).verifyAfterDownload);
}

class VerifyWindowTest : public LinkFixture {};

TEST_F(VerifyWindowTest, EscDuringTheVerifyAsksAndAStoppedVerifyIsReported) {
    const QString kdx = MakeProgramSet(dir.path());
    Open();
    link.DownloadFile(kdx);
    prompts.Answer(PromptAnswer::Yes); // "Program Download - [ABC]"
    frmDownloadProg window(link, prompts);
    window.SetVerify(true);
    window.findChild<QTimer*>(QStringLiteral("Timer1"))->setInterval(0); // a tick every turn
    window.show();
    QString label;
    RunUntil([&] {
        label = window.findChild<QLabel*>(QStringLiteral("lblWaitDisplay"))->text();
        return window.Verifying() && link.TransferRecordsDone() >= 3;
    });
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Download Complete!"));
    prompts.Answer(PromptAnswer::Yes); // stop it
    QTest::keyClick(&window, Qt::Key_Escape);
    RunUntil([&] { return !window.isVisible(); });
    const auto& m = prompts.Messages();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[m.size() - 2].text, QStringLiteral("Do you wish to stop the program verify?\r\n\r\n"
                                                   "The program in the board will not be checked "
                                                   "completely."));
    EXPECT_EQ(m.back().title, QStringLiteral("Program Verify"));
    EXPECT_TRUE(m.back().text.startsWith(QStringLiteral("Program not verified.\r\n\r\nThe verify "
                                                        "was stopped after ")))
        << m.back().text.toStdString();
    EXPECT_TRUE(label.startsWith(QStringLiteral("Verifying Program at Address: 40")))
        << label.toStdString();
    EXPECT_TRUE(link.OnlineMode);
}

} // namespace
} // namespace quarvelta::test
