// The compare window by itself (rows, sorting, the section filter, its buttons), and File >
// Compare with Controller... and the offer of the differences in the download question, run
// from the main window on a simulated board.
#include "ShellFixture.h"

#include "link/Address.h"
#include "shell/DataTransfer.h"
#include "shell/frmCompare.h"
#include "shell/uiCompareCommands.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace quarvelta::test {
namespace {

// --- The window by itself ---

class CompareWindowTest : public ::testing::Test {
protected:
    // Both sets start as the same defaults, so a test's differences are exactly what it writes
    // into file before calling Show(). Copying controller into file relies on controller being
    // declared first, since members are initialised in declaration order.
    CompareWindowTest() : controller(DefaultDataSet(VersionKey())), file(controller) {}

    // Compares the two sets as they stand now and replaces the window. The old window is destroyed
    // by the assignment, so a widget pointer taken before a second Show() dangles.
    frmCompare& Show() {
        result = CompareDataSets({&controller, nullptr}, {&file, nullptr});
        window = std::make_unique<frmCompare>(result, QStringLiteral("[line2.sdt]"));
        window->show();
        return *window;
    }
    QTableWidget* Table() const {
        return window->findChild<QTableWidget*>(QStringLiteral("grdDifferences"));
    }
    // The visible rows' text of a column, top to bottom.
    QStringList Column(int column) const {
        // Hidden rows are skipped, so this shows what the section filter leaves, while rowCount()
        // still counts them.
        QStringList texts;
        for (int row = 0; row < Table()->rowCount(); ++row)
            if (!Table()->isRowHidden(row))
                texts << Table()->item(row, column)->text();
        return texts;
    }
    QString Text(const char* label) const {
        return window->findChild<QLabel*>(QLatin1String(label))->text();
    }

    // window comes last so that it is destroyed first, while the result it was built from still
    // exists.
    DataSet controller, file;
    CompareResult result;
    std::unique_ptr<frmCompare> window;
};

TEST_F(CompareWindowTest, OneRowPerDifferenceWithBothValues) {
    // Written in the order label, set-up, shift count, while the rows are expected as set-up,
    // shift count, label: the table follows its own section order and not the order of the
    // changes.
    file.Value[OnItem(10, 0)] = 35;
    file.Value[kItemColourGain] = 90;
    file.Value[ShiftItem(1)] = 1200;
    Show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Compare with Controller"));
    QStringList headers;
    for (int c = 0; c < frmCompare::kColumns; ++c)
        headers << Table()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Item", "Section", "Address", "Meaning", "Unit", "Controller",
                                    "File [line2.sdt]"}));
    EXPECT_EQ(Column(frmCompare::kItem), (QStringList{"11", "1", "174"}));
    EXPECT_EQ(Column(frmCompare::kSection),
              (QStringList{"Set-up parameters", "Shift counts", "Label 10"}));
    EXPECT_EQ(Column(frmCompare::kAddress), (QStringList{"B1014", "D944", "B3400"}));
    EXPECT_EQ(Column(frmCompare::kMeaning), (QStringList{"Colour gain", "Cycling count of ductor 2",
                                                         "ON duration of ductor 1, label 10"}));
    EXPECT_EQ(Column(frmCompare::kUnit), (QStringList{"%", "cycles", "0.1 can"}));
    EXPECT_EQ(Column(frmCompare::kController), (QStringList{"100", "0", "0"}));
    EXPECT_EQ(Column(frmCompare::kFile), (QStringList{"90", "1200", "35"}));
    EXPECT_EQ(Text("lblSummary"),
              QStringLiteral("Controller against [line2.sdt]: 3 of 1614 item(s) differ: set-up "
                             "parameters 1, shift counts 1, labels 1."));
    EXPECT_EQ(Text("lblShown"), QStringLiteral("3 of 3 shown"));
}

TEST_F(CompareWindowTest, AHeaderClickSortsByValueAndMeaningsByTheirNumbers) {
    // The values run against the label numbers: label 2 gets 98, label 9 gets 91 and label 10 gets
    // 90. Sorting by value and sorting by meaning therefore give different orders and cannot be
    // mistaken for each other.
    for (int L : {2, 10, 9})
        file.Value[OnItem(L, 0)] = 100 - L;
    file.Value[ShiftItem(0)] = -5;
    Show();
    QHeaderView* header = Table()->horizontalHeader();
    // A header view takes its mouse events on its viewport, so the click is sent there, 5 pixels
    // in from the left edge of the column.
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    clickHeader(frmCompare::kFile);
    EXPECT_EQ(Column(frmCompare::kFile), (QStringList{"-5", "90", "91", "98"}));
    clickHeader(frmCompare::kFile); // again: the other way round
    EXPECT_EQ(Column(frmCompare::kFile), (QStringList{"98", "91", "90", "-5"}));
    // A newly clicked column starts ascending, although the last one was left descending. Plain
    // text order would put "label 10" before "label 2"; the expected order compares the numbers
    // inside the text.
    clickHeader(frmCompare::kMeaning);
    EXPECT_EQ(
        Column(frmCompare::kMeaning),
        (QStringList{"Cycling count of ductor 1", "ON duration of ductor 1, label 2",
                     "ON duration of ductor 1, label 9", "ON duration of ductor 1, label 10"}));
}

TEST_F(CompareWindowTest, TheSectionBoxShowsOneSectionFromTheKeyboard) {
    // Two set-up items and one cycle item differ and no shift count does, so stepping through the
    // box meets a section with two rows, an empty one and one with a single row.
    file.Value[kItemMaxCycle] = 1;
    file.Value[kItemMaxOn] = 2;
    file.Value[CycleItem(0, 0)] = 3;
    Show();
    // Qt reports a focus widget only for the active window, so without this the focus check after
    // the access key could fail.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier); // the label's access key
    auto* box = window->findChild<QComboBox*>(QStringLiteral("cboSection"));
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->currentText(), QStringLiteral("All sections"));
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QStringLiteral("Set-up parameters"));
    EXPECT_EQ(Column(frmCompare::kAddress), (QStringList{"W690", "B692"}));
    EXPECT_EQ(window->ShownRows(), 2);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(Column(frmCompare::kAddress).isEmpty()); // no shift count differs
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(Column(frmCompare::kAddress), (QStringList{"W3110"}));
    // The second number counts all differences, not those of the chosen section: one cycle row out
    // of 2 + 1.
    EXPECT_EQ(Text("lblShown"), QStringLiteral("1 of 3 shown"));
}

TEST_F(CompareWindowTest, DownloadButtonOrCloseSayWhatTheUserChose) {
    file.Value[kItemMaxCycle] = 1;
    Show();
    window->findChild<QPushButton*>(QStringLiteral("cmdDownload"))->click();
    EXPECT_TRUE(window->DownloadChosen());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());

    // A new window is made for each way out, so the choice made in the previous one cannot carry
    // over into the next check.
    Show();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->DownloadChosen());
    EXPECT_FALSE(window->isVisible());
    Show();
    window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    EXPECT_FALSE(window->DownloadChosen());
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

TEST_F(CompareWindowTest, EqualSetsSaySo) {
    Show();
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(Text("lblSummary"), QStringLiteral("The controller holds the values of "
                                                 "[line2.sdt]: no differences in 1614 item(s)."));
}

// --- From the main window ---

class CompareCommandTest : public ShellFixture {
protected:
    // The board holds the working data set (the defaults), but for what a test changes.
    void SetUp() override {
        // The pokes come after the base set-up so that they have the last word on the board's
        // memory. The loop bound is inclusive: kDataCount is itself an item index.
        ShellFixture::SetUp();
        for (int i = 0; i <= kDataCount; ++i)
            PokeItem(i, DefaultValue(i));
    }
    // Writes straight into the board's memory without using the link. The item's default address
    // gives the start and width, and the bytes go to consecutive addresses: PokeItem(kItemMaxOn,
    // 11) leaves 11 at address 692.
    void PokeItem(int i, int64_t v) {
        const AddressParse p = ParseAddress(DefaultAddress(i));
        const auto bytes = SplitValue(p.address, uint64_t(v));
        for (int k = 0; k < p.address.Width(); ++k)
            board.Poke(int(p.address.number + k), bytes[size_t(k)]);
    }
    // What the compare window lists when it comes, and the button pressed there.
    void AnswerCompare(const char* button, QStringList* addresses = nullptr) {
        // This only registers the answer, so it must be called before the action that opens the
        // window; addresses must live until that action returns. The rows are read before the
        // click, because the click closes the window.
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
    // Kept to show that neither reading the board for the comparison nor the download alters the
    // working data set.
    const DataSet before = u.gDataSet;
    QAction* item = Item(QStringLiteral("mnuFileCompare"));
    EXPECT_EQ(item->text(), QStringLiteral("Co&mpare with Controller..."));
    EXPECT_TRUE(item->isEnabled());
    // The test starts offline, so the question about going online comes first. Both answers are
    // queued beforehand because trigger() returns only when the whole chain of windows is over.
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
    // 968 and 6094 lie in the shift count and label sections, so with 692 from the set-up section
    // they show that the download covers all three.
    EXPECT_EQ(board.Peek(968), 0);
    EXPECT_EQ(board.Peek(6094), 200);
    EXPECT_EQ(u.gDataSet, before);
    EXPECT_TRUE(u.gUploadNOW.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CompareCommandTest, ClosedCompareWindowOrCancelledReadDownloadsNothing) {
    // Already online, so no "Program Offline" question appears and an empty message list means
    // that no download was offered either.
    GoOnline();
    PokeItem(kItemMaxOn, 150);
    // Taken after the poke; otherwise the test's own change would count as a change of the board.
    Snapshot();
    AnswerCompare("cmdClose");
    Item(QStringLiteral("mnuFileCompare"))->trigger();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_TRUE(Unchanged());
    // Cancel in the progress window: no compare window comes.
    WhenModal(QStringLiteral("frmProcessing"),
              [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); });
    // No answer is registered for a compare window this time, so one that opened after the
    // cancelled read would be left waiting.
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
    // The question appears twice: first the offer is taken, then, after Close, it is asked again
    // and finds no answer queued, which counts as No.
    EXPECT_EQ(listed, QStringList{"W690"});
    EXPECT_EQ(Titles(), (std::vector<QString>{"Data Download", "Data Download"}));
    EXPECT_EQ(prompts.Messages()[0].offer, QString::fromLatin1(CompareCommands::kOfferCaption));
    EXPECT_TRUE(Unchanged());
}

TEST_F(CompareCommandTest, TheDownloadButtonOfTheOfferedDifferencesAnswersTheQuestion) {
    GoOnline();
    // One difference lies inside the label section and one outside it, to show that both the list
    // and the download keep to the section being sent.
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
    // The title appears once only: Download in the compare window stands for Yes, so the question
    // is not repeated as it is after Close.
    EXPECT_EQ(Titles(), (std::vector<QString>{"Data Download"}));
    EXPECT_EQ(board.Peek(3192), 0); // downloaded
    EXPECT_EQ(board.Peek(692), 11); // not part of the label download
}

} // namespace
} // namespace quarvelta::test
