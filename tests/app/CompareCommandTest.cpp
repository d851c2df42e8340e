// File > Compare with Controller... and the offer of the differences in the download question,
// run from the main window on a simulated board.
#include "support/ShellFixture.h"

#include "app/uiCompareCommands.h"
#include "data/DataTransfer.h"
#include "link/Address.h"
#include "windows/frmCompare.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace quarvelta::test {
namespace {

class CompareCommandTest : public ShellFixture {
protected:
    // The board holds the working data set (the defaults), but for what a test changes.
    void SetUp() override {
        ShellFixture::SetUp();
        for (int i = 0; i <= kDataCount; ++i)
            PokeItem(i, DefaultValue(i));
    }
    void PokeItem(int i, int64_t v) {
        const AddressParse p = ParseAddress(DefaultAddress(i));
        const auto bytes = SplitValue(p.address, uint64_t(v));
        for (int k = 0; k < p.address.Width(); ++k)
            board.Poke(int(p.address.number + k), bytes[size_t(k)]);
    }
    // What the compare window lists when it comes, and the button pressed there.
    void AnswerCompare(const char* button, QStringList* addresses = nullptr) {
        WhenModal(QStringLiteral("frmCompare"), [button, addresses](QWidget* w) {
            auto* table = w->findChild<QTableWidget*>(QStringLiteral("grdDifferences"));
            if (addresses)
                for (int row = 0; row < table->rowCount(); ++row)
                    *addresses << table->item(row, frmCompare::kAddress)->text();
            w->findChild<QPushButton*>(QLatin1String(button))->click();
        });
    }
    std::vector<QString> Titles() const {
        std::vector<QString> t;
        for (const auto& m : prompts.Messages())
            t.push_back(m.title);
        return t;
    }
    // Whether the board's memory is still what it was at the last Snapshot().
    void Snapshot() { memory = board.Memory(); }
    bool Unchanged() { return board.Memory() == memory; }

    std::array<uint8_t, 65536> memory{};
};

TEST_F(CompareCommandTest, CompareWithControllerListsTheDifferencesThenDownloadsTheFile) {
    PokeItem(kItemMaxOn, 150);
    PokeItem(ShiftItem(7), 4711);
    PokeItem(CycleItem(99, 7), 5);
    const DataSet before = u.gDataSet;
    QAction* item = Item(QStringLiteral("mnuFileCompare"));
    EXPECT_EQ(item->text(), QStringLiteral("Co&mpare with Controller..."));
    EXPECT_TRUE(item->isEnabled());
    prompts.Answer(PromptAnswer::Yes); // "Program Offline"
    prompts.Answer(PromptAnswer::Yes); // "Data Download"
    QStringList listed;
    AnswerCompare("cmdDownload", &listed);
    item->trigger();
    EXPECT_EQ(listed, (QStringList{"B692", "D968", "W6094"}));
    EXPECT_EQ(Titles(), (std::vector<QString>{"Program Offline", "Data Download"}));
    EXPECT_EQ(prompts.Messages()[1].text, DownloadConfirmText());
    EXPECT_TRUE(prompts.Messages()[1].offer.isEmpty()); // the differences were just seen
    // The whole file went to the board; the working data set and its upload time stayed.
    EXPECT_EQ(board.Peek(692), 200);
    EXPECT_EQ(board.Peek(968), 0);
    EXPECT_EQ(board.Peek(6094), 200);
    EXPECT_EQ(u.gDataSet, before);
    EXPECT_TRUE(u.gUploadNOW.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CompareCommandTest, ClosedCompareWindowOrCancelledReadDownloadsNothing) {
    GoOnline();
    PokeItem(kItemMaxOn, 150);
    Snapshot();
    AnswerCompare("cmdClose");
    Item(QStringLiteral("mnuFileCompare"))->trigger();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_TRUE(Unchanged());
    // Cancel in the progress window: no compare window comes.
    WhenModal(QStringLiteral("frmProcessing"),
              [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
    Item(QStringLiteral("mnuFileCompare"))->trigger();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_TRUE(Unchanged());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CompareCommandTest, TheDownloadQuestionOffersTheDifferencesOnlyOnline) {
    Item(QStringLiteral("mnuFileDownloadData(0)"))->trigger(); // offline; answered No
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Data Download"));
    EXPECT_EQ(prompts.Last().text, DownloadConfirmText());
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
    EXPECT_TRUE(prompts.Last().offer.isEmpty());

    GoOnline();
    PokeItem(kItemMaxCycle, 480);
    PokeItem(kItemLabelNumber, 7); // not part of the set-up download
    Snapshot();
    prompts.TakeOffer();
    QStringList listed;
    AnswerCompare("cmdClose", &listed);
    Item(QStringLiteral("mnuFileDownloadData(0)"))->trigger(); // then No to the question again
    EXPECT_EQ(listed, QStringList{"W690"});
    EXPECT_EQ(Titles(), (std::vector<QString>{"Data Download", "Data Download"}));
    EXPECT_EQ(prompts.Messages()[0].offer, QString::fromLatin1(CompareCommands::kOfferCaption));
    EXPECT_TRUE(Unchanged());
}

TEST_F(CompareCommandTest, TheDownloadButtonOfTheOfferedDifferencesAnswersTheQuestion) {
    GoOnline();
    PokeItem(OnItem(3, 2), 77);
    PokeItem(kItemMaxOn, 11);
    prompts.TakeOffer();
    QStringList listed;
    AnswerCompare("cmdDownload", &listed);
    WhenModal(QStringLiteral("frmLabelRange"), [](QWidget* d) {
        d->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click(); // all labels
    });
    Item(QStringLiteral("mnuFileDownloadData(2)"))->trigger();
    EXPECT_EQ(listed, QStringList{"B3192"}); // the label section only
    EXPECT_EQ(Titles(), (std::vector<QString>{"Data Download"}));
    EXPECT_EQ(board.Peek(3192), 0); // downloaded
    EXPECT_EQ(board.Peek(692), 11); // not part of the label download
}

} // namespace
} // namespace quarvelta::test
