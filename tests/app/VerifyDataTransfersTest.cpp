// "Verify data transfers": the check box of the data upload and download questions, the
// setting that keeps it, and what the main window's uploads, downloads and Compare with
// Controller do with it, over a line that spoils one data byte.
#include "support/ShellFixture.h"

#include "app/uiCompareCommands.h"
#include "data/DataTransfer.h"
#include "data/ToolSettings.h"
#include "link/Address.h"
#include "support/SpoiledBytePort.h"
#include "windows/frmCompare.h"

#include <QPushButton>
#include <QTimer>

namespace quarvelta::test {
namespace {

class VerifyDataTransfersTest : public ShellFixture {
protected:
    // The main window on a line that can spoil bytes, the board holding the default data set.
    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        main =
            std::make_unique<frmMDIMain>(ShellServices{prompts, dialogs, line, clock, u, report});
        main->BackgroundTimer().stop();
        main->show();
        QApplication::setActiveWindow(main.get());
        for (int i = 0; i <= kDataCount; ++i) {
            const AddressParse p = ParseAddress(DefaultAddress(i));
            const auto bytes = SplitValue(p.address, uint64_t(DefaultValue(i)));
            for (int k = 0; k < p.address.Width(); ++k)
                board.Poke(int(p.address.number + k), bytes[size_t(k)]);
        }
    }
    // The question of a transfer menu item answered Yes, its check box set if given.
    void Run(const char* menuItem, std::optional<bool> check) {
        prompts.Clear();
        if (check)
            prompts.SetCheckBox(*check);
        prompts.Answer(PromptAnswer::Yes);
        Item(QString::fromLatin1(menuItem))->trigger();
    }
    bool Kept() const { return KeptVerifyDataTransfers(dir.path()); }

    SpoiledBytePort line{port};
};

constexpr uint8_t kSpoiledMaxOn = 200 ^ SpoiledBytePort::kNoise;

TEST_F(VerifyDataTransfersTest, AnUploadWithTheBoxCheckedNamesTheItemTheLineSpoiled) {
    GoOnline();
    // Unchecked (the default): the spoiled value is taken as the board's.
    line.SpoilReadings(692, {1});
    Run("mnuFileUploadData(0)", std::nullopt);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Data Upload"));
    EXPECT_EQ(prompts.Messages()[0].checkBox, QStringLiteral("&Verify data transfers"));
    EXPECT_FALSE(prompts.Messages()[0].checked);
    EXPECT_EQ(line.Spoiled(), 1);
    EXPECT_EQ(u.gDataSet.Value[kItemMaxOn], kSpoiledMaxOn);
    EXPECT_FALSE(Kept());

    // Checked: the second reading differs, and the message names the item.
    line.SpoilReadings(692, {1});
    Run("mnuFileUploadData(0)", true);
    ASSERT_EQ(prompts.Messages().size(), 2u);
    const ScriptedPrompts::Shown& m = prompts.Last();
    EXPECT_EQ(m.title, QStringLiteral("QUARVELTA"));
    EXPECT_EQ(m.icon, PromptIcon::Warning);
    EXPECT_TRUE(m.text.startsWith(
        QStringLiteral(
            "Data Not Verified\r\n\r\n1 item(s) read differently the second time:\r\nitem 9 (B692, "
            "Maximum ON duration): read %1, then 200\r\n")
            .arg(kSpoiledMaxOn)))
        << m.text.toStdString();
    EXPECT_TRUE(Kept());
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE")); // the board answered all along
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The next question starts checked; a clean line gives no message.
    line.SpoilReadings(692, {});
    Run("mnuFileUploadData(0)", std::nullopt);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Messages()[0].checked);
    EXPECT_EQ(u.gDataSet.Value[kItemMaxOn], 200);
}

TEST_F(VerifyDataTransfersTest, ADownloadWithTheBoxCheckedReadsBackWhatItWrote) {
    GoOnline();
    u.gDataSet.Value[kItemColourGain] = 90;
    line.SpoilWrites(1014, {1});
    Run("mnuFileDownloadData(0)", false);
    EXPECT_EQ(prompts.Messages().size(), 1u); // no message: the echo looked right
    EXPECT_EQ(board.Peek(1014), 90 ^ SpoiledBytePort::kNoise);

    line.SpoilWrites(1014, {1});
    Run("mnuFileDownloadData(0)", true);
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Data Download"));
    EXPECT_EQ(prompts.Messages()[0].checkBox, QStringLiteral("&Verify data transfers"));
    EXPECT_EQ(prompts.Messages()[0].offer, QString::fromLatin1(CompareCommands::kOfferCaption));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Error);
    EXPECT_TRUE(prompts.Last().text.contains(
        QStringLiteral("item 11 (B1014, Colour gain): wrote 90, read back %1")
            .arg(90 ^ SpoiledBytePort::kNoise)))
        << prompts.Last().text.toStdString();
    EXPECT_TRUE(Kept());
}

// Closes a compare window that should not have come, and remembers that it came.
struct CompareWindowGuard {
    CompareWindowGuard() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w != nullptr && w->objectName() == u"frmCompare") {
                shown = true;
                w->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
            }
        });
        timer.start();
    }
    QTimer timer;
    bool shown = false;
};

TEST_F(VerifyDataTransfersTest, CompareAndShowDifferencesFollowTheKeptChoice) {
    GoOnline();
    ASSERT_FALSE(KeepVerifyDataTransfers(dir.path(), true));
    // Compare with Controller: no question of its own; a value that reads differently is
    // named, and nothing is compared.
    line.SpoilReadings(1013, {1});
    {
        CompareWindowGuard guard;
        Item(QStringLiteral("mnuFileCompare"))->trigger();
        EXPECT_FALSE(guard.shown);
    }
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Data Not Verified")));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("item 10 (B1013, ")));

    // Show Differences... of the download question: the same, and nothing is downloaded.
    prompts.Clear();
    u.gDataSet.Value[kItemResponseComp] = 30;
    line.SpoilReadings(1013, {2}); // the second reading this time
    prompts.TakeOffer();
    {
        CompareWindowGuard guard;
        Item(QStringLiteral("mnuFileDownloadData(0)"))->trigger();
        EXPECT_FALSE(guard.shown);
    }
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_TRUE(prompts.Messages()[0].checked);
    EXPECT_TRUE(prompts.Last().text.contains(
        QStringLiteral("item 10 (B1013, Response time compensation): read 25, then %1")
            .arg(25 ^ SpoiledBytePort::kNoise)))
        << prompts.Last().text.toStdString();
    EXPECT_EQ(board.Peek(1013), 25);

    // Unchecked, the compare window comes as before.
    ASSERT_FALSE(KeepVerifyDataTransfers(dir.path(), false));
    line.SpoilReadings(1013, {});
    prompts.Clear();
    CompareWindowGuard guard;
    Item(QStringLiteral("mnuFileCompare"))->trigger();
    EXPECT_TRUE(guard.shown);
    EXPECT_TRUE(prompts.Messages().empty());
}

} // namespace
} // namespace quarvelta::test
