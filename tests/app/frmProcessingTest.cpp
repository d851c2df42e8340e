// The transfer commands through the window: confirmation, online prompt, label range dialog,
// progress window, Cancel and communication errors.
#include "support/ShellFixture.h"

#include "data/DataSet.h"
#include "link/Address.h"
#include "windows/frmProcessing.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace quarvelta::test {
namespace {

// The upload tests detect a transfer by difference. FillLabels gives the board label values that
// differ from the tool's defaults and leaves the other items at them, so ChangedItems afterwards
// lists the label items that were really copied.
class TransferTest : public ShellFixture {
protected:
    // Puts a value at an item's address in the board.
    void PokeItem(int i, uint64_t v) {
        const AddressParse p = ParseAddress(DefaultAddress(i));
        // ASSERT in a helper leaves the helper alone; the test itself goes on with this item not
        // poked.
        ASSERT_TRUE(p.Ok());
        const auto bytes = SplitValue(p.address, v);
        // An item spans Width() bytes at consecutive addresses; a word such as W690 fills 690 and
        // 691.
        for (int k = 0; k < p.address.Width(); ++k)
            board.Poke(int(p.address.number + k), bytes[size_t(k)]);
    }
    // The board holds the defaults, except 7 (ON) and 333 (CYCLE) in every label item.
    void FillLabels() {
        for (int i = 0; i < kFirstLabelItem; ++i)
            PokeItem(i, uint64_t(DefaultValue(i)));
        // A label has an ON and a CYCLE item for each of 8 ductors, 16 in a row, and label items
        // start at 14. Label 5 thus covers 14 + 5 * 16 = 94 up to 109, and 100 labels make 1600
        // items.
        for (int L = 0; L < kLabelCount; ++L)
            for (int d = 0; d < kDuctorCount; ++d) {
                PokeItem(OnItem(L, d), 7);
                PokeItem(CycleItem(L, d), 333);
            }
    }
    std::vector<int> ChangedItems() const {
        std::vector<int> r;
        // Compares with the defaults, not with a copy from before the transfer: an item uploaded
        // with its default value does not count as changed.
        for (int i = 0; i < kDataItemCount; ++i)
            if (u.gDataSet.Value[size_t(i)] != u.gDefaultDataSet.Value[size_t(i)])
                r.push_back(i);
        return r;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> r;
        for (int i = first; i <= last; ++i)
            r.push_back(i);
        return r;
    }
    // Fills the label range dialog when it appears and presses one of its buttons.
    void AnswerLabelRange(const QString& from, const QString& to, const char* button = "cmdOk") {
        // Captures by value because the handler runs when the dialog opens, after this function
        // has returned. button is copied as a bare pointer, so pass a string literal.
        WhenModal(QStringLiteral("frmLabelRange"), [from, to, button](QWidget* d) {
            // A null from leaves the dialog as it opened and just presses the button.
            if (!from.isNull()) {
                d->findChild<QRadioButton*>(QStringLiteral("optLabels(1)"))->click();
                d->findChild<QLineEdit*>(QStringLiteral("txtLabels(0)"))->setText(from);
                d->findChild<QLineEdit*>(QStringLiteral("txtLabels(1)"))->setText(to);
            }
            d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    }
};

TEST_F(TransferTest, UploadOfflineAsksToGoOnlineThenTransfers) {
    for (int i = 8; i <= 12; ++i)
        PokeItem(i, uint64_t(40 + i));
    // Answers are used up in the order they are queued, so they must follow the order of the
    // questions.
    prompts.Answer(PromptAnswer::Yes); // "Data Upload"
    prompts.Answer(PromptAnswer::Yes); // "Program Offline"
    Item(QStringLiteral("mnuFileUploadData(0)"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Data Upload"));
    EXPECT_EQ(prompts.Messages()[1].title, QStringLiteral("Program Offline"));
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
    EXPECT_EQ(ChangedItems(), Range(8, 12));
    EXPECT_EQ(u.gDataSet.Value[8], 48);
    EXPECT_FALSE(u.gUploadNOW.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TransferTest, NoToTheOnlinePromptEndsTheCommand) {
    prompts.Answer(PromptAnswer::Yes);
    prompts.Answer(PromptAnswer::No);
    Item(QStringLiteral("mnuFileDownloadData(4)"))->trigger();
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(port.OpenCount(), 0);
    EXPECT_TRUE(u.gUploadNOW.isEmpty());
}

TEST_F(TransferTest, DeclinedUploadChangesNothing) {
    GoOnline();
    Item(QStringLiteral("mnuFileUploadData(4)"))->trigger(); // the script answers No
    // The upload time is set after the user confirms: a No leaves it empty, whereas cancelling the
    // later label range dialog does not.
    EXPECT_TRUE(u.gUploadNOW.isEmpty());
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

TEST_F(TransferTest, LabelRangeFromTheDialog) {
    GoOnline();
    FillLabels();
    prompts.Answer(PromptAnswer::Yes);
    AnswerLabelRange(QStringLiteral("5"), QStringLiteral("3"));
    Item(QStringLiteral("mnuFileUploadData(2)"))->trigger();
    // An end below the start is raised to it: 5 to 3 becomes 5 to 5, which is label 5 with items
    // 94 to 109.
    EXPECT_EQ(u.gLabelFrom, 5);
    EXPECT_EQ(u.gLabelTo, 5);
    EXPECT_EQ(ChangedItems(), Range(94, 109));
}

TEST_F(TransferTest, LabelRangeOpensOnAllLabelsAndOkTransfersEveryLabel) {
    GoOnline();
    FillLabels();
    u.gLabelFrom = 7; // whatever the last transfer left
    u.gLabelTo = 9;
    prompts.Answer(PromptAnswer::Yes);
    QString caption, all, labels;
    QStringList texts;
    bool allChecked = false, textsEmpty = false;
    // The texts of a dialog's frames, labels and buttons, in creation order.
    const auto textsOf = [](QWidget* d) {
        // Radio buttons, line edits and the progress bar match none of the casts below, so the
        // expected lists do not contain their texts.
        QStringList r;
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (auto* g = qobject_cast<QGroupBox*>(w))
                r << g->title();
            else if (auto* l = qobject_cast<QLabel*>(w))
                r << l->text();
            else if (auto* b = qobject_cast<QPushButton*>(w))
                r << b->text();
        }
        return r;
    };
    WhenModal(QStringLiteral("frmLabelRange"), [&](QWidget* d) {
        caption = d->windowTitle();
        texts = textsOf(d);
        auto* opt0 = d->findChild<QRadioButton*>(QStringLiteral("optLabels(0)"));
        all = opt0->text();
        labels = d->findChild<QRadioButton*>(QStringLiteral("optLabels(1)"))->text();
        allChecked = opt0->isChecked();
        textsEmpty = d->findChild<QLineEdit*>(QStringLiteral("txtLabels(0)"))->text().isEmpty() &&
                     d->findChild<QLineEdit*>(QStringLiteral("txtLabels(1)"))->text().isEmpty();
        d->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    });
    int maximum = -1;
    QString progressCaption = QStringLiteral("unset");
    QStringList progressTexts;
    // Both handlers are in place before the trigger, as the one command opens the range dialog and
    // then this window. This one presses nothing, so the transfer runs to its end.
    WhenModal(QStringLiteral("frmProcessing"), [&](QWidget* p) {
        maximum = p->findChild<QProgressBar*>(QStringLiteral("prgProcessing"))->maximum();
        progressCaption = p->windowTitle();
        progressTexts = textsOf(p);
    });
    Item(QStringLiteral("mnuFileDownloadData(2)"))->trigger();
    EXPECT_EQ(caption, QStringLiteral("Label Range"));
    EXPECT_EQ(all, QStringLiteral("All Labels (0-99)"));
    EXPECT_EQ(labels, QStringLiteral("Labels"));
    EXPECT_TRUE(allChecked); // still selected once the dialog is shown and has its focus
    EXPECT_TRUE(textsEmpty);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Options"), QStringLiteral("from:"),
                                  QStringLiteral("to:"), QStringLiteral("&Ok"),
                                  QStringLiteral("&Cancel")}));
    EXPECT_EQ(progressCaption, QStringLiteral("Data Download")); // the transfer, not the program
    ASSERT_EQ(progressTexts.size(), 3);
    EXPECT_EQ(progressTexts[0], QStringLiteral("Processing Request:"));
    EXPECT_EQ(progressTexts[1], QStringLiteral("Downloading Label Data, Please Standby"));
    EXPECT_EQ(progressTexts[2], QStringLiteral("&Cancel"));
    EXPECT_FALSE(u.gTransferCancelled);
    EXPECT_EQ(u.gLabelFrom, 0);
    EXPECT_EQ(u.gLabelTo, 99);
    // 1600 label items plus one. The full transfer in a later test expects 1614, the 14 items
    // before the labels plus 1600.
    EXPECT_EQ(maximum, 1601);
    // Checks both ends of the range: label 0 at 3100 and label 99 at 3100 + 2970 = 6070.
    for (int L : {0, 99}) // the working defaults went to the board
        EXPECT_EQ(board.Peek(3100 + 30 * L), 0) << L;
}

TEST_F(TransferTest, CancelledLabelRangeTransfersNothingButKeepsTheUploadTime) {
    GoOnline();
    prompts.Answer(PromptAnswer::Yes);
    AnswerLabelRange(QString(), QString(), "cmdCancel");
    Item(QStringLiteral("mnuFileUploadData(2)"))->trigger();
    EXPECT_TRUE(u.gTransferCancelled);
    EXPECT_FALSE(u.gUploadNOW.isEmpty());
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

TEST_F(TransferTest, NonNumericBoundCancelsSilently) {
    GoOnline();
    prompts.Answer(PromptAnswer::Yes);
    AnswerLabelRange(QStringLiteral("x"), QStringLiteral("9"));
    Item(QStringLiteral("mnuFileDownloadData(2)"))->trigger();
    EXPECT_TRUE(board.SentBytes().isEmpty());
    // The one message is the confirmation; a bound that is not a number ends the command without a
    // box of its own.
    EXPECT_EQ(prompts.Messages().size(), 1u);
}

TEST_F(TransferTest, ProgressWindowShowsTheModeAndCancelStopsBeforeTheNextItem) {
    GoOnline();
    FillLabels();
    prompts.Answer(PromptAnswer::Yes);
    int maximum = -1;
    QString status, caption;
    int cancelledAt = -1;
    WhenModalUntil(QStringLiteral("frmProcessing"), [&](QWidget* w) {
        auto* p = qobject_cast<frmProcessing*>(w);
        // Label items begin at 14, so waiting for 40 makes sure that some of them were copied
        // before the cancel.
        if (p == nullptr || p->Transfer().Progress() < 40)
            return false;
        caption = p->windowTitle();
        maximum = p->findChild<QProgressBar*>(QStringLiteral("prgProcessing"))->maximum();
        status = p->findChild<QLabel*>(QStringLiteral("lblProcessing"))->text();
        p->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        // Read after the click: the items below this number are done, and the one it names is not
        // transferred.
        cancelledAt = p->Transfer().Progress();
        return true;
    });
    Item(QStringLiteral("mnuFileUploadData(4)"))->trigger();
    EXPECT_EQ(maximum, 1614);
    EXPECT_EQ(status, QStringLiteral("Uploading, Please Standby"));
    EXPECT_EQ(caption, QStringLiteral("Data Upload"));
    ASSERT_GE(cancelledAt, 40);
    // Only the label items before the cancel changed.
    EXPECT_EQ(ChangedItems(), Range(14, cancelledAt - 1));
    EXPECT_EQ(prompts.Messages().size(), 1u); // no message on Cancel
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TransferTest, CommunicationErrorStopsWithTheMessage) {
    GoOnline();
    // 444 is 0x01BC and needs both bytes of the word, so the check below proves that 188 reached
    // 690 and 1 reached 691.
    u.gDataSet.Value[8] = 444;
    u.gDataSet.Value[9] = 111;
    u.gDataSet.Value[10] = 33;
    prompts.Answer(PromptAnswer::Yes);
    // The board goes silent after the first item's write (mode switch: 2 bytes, the word
    // W690: 2 x 3 bytes).
    board.Faults().silentFromByte = board.BytesReceived() + 9;
    Item(QStringLiteral("mnuFileDownloadData(0)"))->trigger();
    // The confirmation comes first and the closing message last; the link's own question can stand
    // between them, so the count is a lower bound.
    ASSERT_GE(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("QUARVELTA"));
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Error Processing Request\r\n\r\nProcess Not Complete"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_EQ(board.Peek(690) | (board.Peek(691) << 8), 444);
    // The first item takes 2 + 6 = 8 bytes, so the board falls silent at the ninth, where the
    // second item begins, and these later bytes keep their 0.
    EXPECT_EQ(board.Peek(692), 0);
    EXPECT_EQ(board.Peek(1013), 0);

    // The open child window's refresh then takes the tool offline.
    RefreshTurn();
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
}

TEST_F(TransferTest, RefreshOfTheChildHoldsDuringTheTransfer) {
    GoOnline();
    prompts.Answer(PromptAnswer::Yes);
    bool paused = false;
    WhenModal(QStringLiteral("frmProcessing"),
              [&](QWidget*) { paused = MainDisplay()->Refresh().Paused(); });
    Item(QStringLiteral("mnuFileUploadData(4)"))->trigger();
    // Display and transfer use the same link, so the child's refresh stands still while the
    // progress window is up. It must be released afterwards, or the speed would stop following the
    // board.
    EXPECT_TRUE(paused);
    EXPECT_FALSE(MainDisplay()->Refresh().Paused());
}

} // namespace
} // namespace quarvelta::test
