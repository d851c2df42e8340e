// The second pass of a verified data transfer: an upload reads every value again, a download
// reads back what it wrote, and a value that differs is named. A line that spoils one data
// byte shows why: without the second pass the spoiled value passes as a good one.
#include "data/DataTransfer.h"

#include "data/DataSet.h"
#include "data/modUtility.h"
#include "link/Address.h"
#include "support/LinkFixture.h"
#include "support/SpoiledBytePort.h"

namespace quarvelta {
namespace {

using Step = DataTransfer::Step;

class VerifiedTransferTest : public test::LinkFixture {
protected:
    VerifiedTransferTest() : line(port), transfer(link, u) {
        u.InitDataSets();
        board.PokeWord(690, 480);
        board.Poke(692, 180);
        board.Poke(1013, 25);
        board.Poke(1014, 100);
        board.Poke(694, 0x0F);
        for (int d = 0; d < 8; ++d) { // shift counts 12345678 + d as two four-digit words
            board.PokeWord(940 + 4 * d, uint16_t(5678 + d));
            board.PokeWord(942 + 4 * d, 1234);
        }
        for (int d = 0; d < 8; ++d) {
            board.Poke(3100 + 30 * 7 + d, uint8_t(40 + d));
            board.PokeWord(3110 + 30 * 7 + 2 * d, uint16_t(1000 + 300 * d));
        }
    }
    void OpenLine() {
        link.CloseRSComm();
        link.OpenRSComm(line);
        ASSERT_TRUE(link.OnlineMode);
        board.ClearTraffic();
        prompts.Clear();
    }
    // The controller's value at an item's address.
    int32_t BoardValue(int item) const {
        const ParsedAddress a = ParseAddress(u.gDataSet.Address[size_t(item)]).address;
        std::array<int, 4> bytes{};
        for (int i = 0; i < a.Width(); ++i)
            bytes[size_t(i)] = board.Peek(int(a.number) + i);
        return int32_t(JoinValue(a, bytes));
    }
    // An item's value with the byte at byteAddress spoiled as the line spoils it.
    int32_t Spoiled(int item, int32_t value, int byteAddress) const {
        const ParsedAddress a = ParseAddress(u.gDataSet.Address[size_t(item)]).address;
        const auto split = SplitValue(a, uint64_t(value));
        std::array<int, 4> bytes{};
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = split[size_t(i)];
        bytes[size_t(byteAddress - a.number)] ^= test::SpoiledBytePort::kNoise;
        return int32_t(JoinValue(a, bytes));
    }
    Step Run(int mode, bool verify) {
        transfer.SetVerify(verify);
        EXPECT_TRUE(transfer.Start(mode));
        return transfer.RunToEnd();
    }

    test::SpoiledBytePort line;
    modUtility u;
    DataTransfer transfer;
};

struct SpoilCase {
    const char* name;
    int mode;
    int labelFrom;
    int byteAddress; // the byte the line spoils
    int occurrence;  // its n-th reading (uploads) or write (downloads)
    int item;        // the item that byte belongs to
};

TEST_F(VerifiedTransferTest, ASpoiledDataBytePassesUnseenUnlessTheTransferIsVerified) {
    const SpoilCase cases[] = {
        {"upload set-up: the low byte of W690", kUploadSetup, 0, 690, 1, kItemMaxCycle},
        {"upload set-up: B692", kUploadSetup, 0, 692, 1, kItemMaxOn},
        {"upload set-up: B694, at its second reading", kUploadSetup, 0, 694, 2, kItemFeedbackMask},
        {"upload shift: the third byte of D952", kUploadShift, 0, 954, 1, ShiftItem(3)},
        {"upload label 7: the high byte of a CYCLE word", kUploadLabels, 7, 3327, 1,
         CycleItem(7, 3)},
        {"download set-up: the high byte of W690", kDownloadSetup, 0, 691, 1, kItemMaxCycle},
        {"download set-up: B1014", kDownloadSetup, 0, 1014, 1, kItemColourGain},
        {"download shift: the last byte of D968", kDownloadShift, 0, 971, 1, ShiftItem(7)},
        {"download label 7: an ON byte", kDownloadLabels, 7, 3315, 1, OnItem(7, 5)},
    };
    for (const SpoilCase& c : cases) {
        for (const bool verify : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (verify ? ", verified" : ", not verified"));
            const bool upload = IsUpload(c.mode);
            const bool secondReading = c.occurrence > 1;
            if (secondReading && !verify)
                continue; // there is no second reading to spoil
            OpenLine();
            u.InitDataSets();
            u.gLabelFrom = u.gLabelTo = int16_t(c.labelFrom);
            if (!upload)
                u.gDataSet.Value[size_t(c.item)] = BoardValue(c.item) + 3; // a change to write
            const int32_t good = upload ? BoardValue(c.item) : u.gDataSet.Value[size_t(c.item)];
            const int32_t bad = Spoiled(c.item, good, c.byteAddress);
            if (upload)
                line.SpoilReadings(c.byteAddress, {c.occurrence});
            else
                line.SpoilWrites(c.byteAddress, {c.occurrence});

            const Step result = Run(c.mode, verify);
            EXPECT_EQ(line.Spoiled(), 1);
            EXPECT_FALSE(link.CommError);
            EXPECT_TRUE(prompts.Messages().empty());
            // What the line spoiled stays where it went: in the data set, or in the board.
            const int32_t held = upload ? u.gDataSet.Value[size_t(c.item)] : BoardValue(c.item);
            EXPECT_EQ(held, secondReading ? good : bad);
            if (!verify) {
                EXPECT_EQ(result, Step::Finished);
                continue;
            }
            EXPECT_EQ(result, Step::NotVerified);
            const VerifyDifference expected = upload && !secondReading
                                                  ? VerifyDifference{c.item, bad, good}
                                                  : VerifyDifference{c.item, good, bad};
            EXPECT_EQ(transfer.Differences(), std::vector<VerifyDifference>{expected});
            EXPECT_TRUE(transfer.VerifyFailureText().contains(
                QStringLiteral("item %1 (%2").arg(c.item).arg(u.gDataSet.Address[size_t(c.item)])))
                << transfer.VerifyFailureText().toStdString();
        }
    }
}

// ExpectedTraffic's counterpart: what reading these addresses sends, without the mode switch.
QByteArray Reads(const QStringList& addresses) {
    QByteArray b;
    for (const QString& text : addresses) {
        const ParsedAddress a = ParseAddress(text).address;
        for (int i = 0; i < a.Width(); ++i) {
            b.append(char((a.number + i) / 256));
            b.append(char((a.number + i) % 256));
        }
    }
    return b;
}

TEST_F(VerifiedTransferTest, TheSecondPassReadsEveryItemTheFirstMovedOnce) {
    const QStringList setup{"W690", "B692", "B1013", "B1014", "B694"};
    QStringList withoutB692 = setup;
    withoutB692.removeAll(QStringLiteral("B692"));
    const QByteArray readMode("\xFF\x01", 2);
    QByteArray writes;
    u.InitDataSets();
    for (const QString& text : withoutB692) {
        const ParsedAddress a = ParseAddress(text).address;
        const int index =
            int(std::find(u.gDataSet.Address.begin(), u.gDataSet.Address.end(), text) -
                u.gDataSet.Address.begin());
        const auto bytes = SplitValue(a, uint64_t(u.gDataSet.Value[size_t(index)]));
        for (int i = 0; i < a.Width(); ++i) {
            writes.append(char((a.number + i) / 256));
            writes.append(char((a.number + i) % 256));
            writes.append(char(bytes[size_t(i)]));
        }
    }
    const struct {
        const char* name;
        int mode;
        QByteArray traffic; // the second pass follows the first in the same read mode, or
                            // switches to it after the writes
    } cases[] = {
        {"upload", kUploadSetup, readMode + Reads(withoutB692) + Reads(withoutB692)},
        {"download", kDownloadSetup,
         QByteArray("\xFF\x02", 2) + writes + readMode + Reads(withoutB692)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenLine();
        u.InitDataSets();
        u.gDataSet.Address[kItemMaxOn].clear(); // a short file: nothing to move, nothing to check
        transfer.SetVerify(true);
        ASSERT_TRUE(transfer.Start(c.mode));
        EXPECT_EQ(transfer.Maximum(), 6 + 5);
        const QString firstStatus = transfer.StatusText();
        while (!transfer.Verifying())
            ASSERT_EQ(transfer.Next(), Step::Continue);
        EXPECT_EQ(transfer.Progress(), 6); // the first item of the second pass is read
        EXPECT_NE(transfer.StatusText(), firstStatus);
        EXPECT_EQ(transfer.StatusText(), IsUpload(c.mode)
                                             ? QStringLiteral("Reading Again, Please Standby")
                                             : QStringLiteral("Reading Back, Please Standby"));
        EXPECT_EQ(transfer.RunToEnd(), Step::Finished);
        EXPECT_EQ(transfer.Progress(), 10);
        EXPECT_TRUE(transfer.Differences().empty());
        EXPECT_EQ(board.SentBytes(), c.traffic);
        EXPECT_TRUE(prompts.Messages().empty());
    }
}

TEST_F(VerifiedTransferTest, ABoardThatFallsSilentInTheSecondPassFailsTheTransfer) {
    OpenLine();
    // Mode switch, five set-up reads of six bytes' pairs, then two reads into the second pass.
    board.Faults().silentFromByte = board.BytesReceived() + 2 + 12 + 4 + 1;
    EXPECT_EQ(Run(kUploadSetup, true), Step::Failed);
    EXPECT_TRUE(transfer.Verifying());
    EXPECT_EQ(transfer.CurrentItem(), kItemMaxOn);
    EXPECT_TRUE(link.CommError);
    EXPECT_EQ(u.gDataSet.Value[kItemMaxOn], 180); // the first pass had read everything
    EXPECT_TRUE(transfer.Differences().empty());
}

TEST_F(VerifiedTransferTest, TheMessageNamesEachItemAndCountsTheRest) {
    // Values that change between the two readings (as a running machine's counts do): every
    // label item of label 7 reads differently the second time.
    OpenLine();
    u.gLabelFrom = u.gLabelTo = 7;
    transfer.SetVerify(true);
    ASSERT_TRUE(transfer.Start(kUploadLabels));
    while (transfer.Progress() < kItemsPerLabel) // the first pass
        ASSERT_EQ(transfer.Next(), Step::Continue);
    EXPECT_FALSE(transfer.Verifying());
    for (int d = 0; d < 8; ++d) {
        board.Poke(3100 + 30 * 7 + d, uint8_t(60 + d));
        board.PokeWord(3110 + 30 * 7 + 2 * d, uint16_t(2000 + d));
    }
    ASSERT_EQ(transfer.RunToEnd(), Step::NotVerified);
    ASSERT_EQ(transfer.Differences().size(), 16u);
    EXPECT_EQ(transfer.Differences()[0], (VerifyDifference{OnItem(7, 0), 40, 60}));
    EXPECT_EQ(transfer.DifferenceText(transfer.Differences()[0]),
              QStringLiteral("item 126 (B3310, ON duration of ductor 1, label 7): read 40, "
                             "then 60"));
    const QString text = transfer.VerifyFailureText(3);
    EXPECT_EQ(text,
              QStringLiteral("Data Not Verified\r\n\r\n16 item(s) read differently the second "
                             "time:\r\n") +
                  transfer.DifferenceText(transfer.Differences()[0]) + QStringLiteral("\r\n") +
                  transfer.DifferenceText(transfer.Differences()[1]) + QStringLiteral("\r\n") +
                  transfer.DifferenceText(transfer.Differences()[2]) +
                  QStringLiteral("\r\n... and 13 more\r\n\r\nTheir values are not known. Check "
                                 "the cable and read them again."));
    // The data set holds the first reading.
    EXPECT_EQ(u.gDataSet.Value[size_t(OnItem(7, 0))], 40);

    // A download's message: what was written against what the board holds.
    OpenLine();
    board.Faults().corruptStoreAddress = 692;
    u.gDataSet.Value[kItemMaxOn] = 150;
    EXPECT_EQ(Run(kDownloadSetup, true), Step::NotVerified);
    ASSERT_EQ(transfer.Differences().size(), 1u);
    EXPECT_EQ(transfer.VerifyFailureText(),
              QStringLiteral("Data Not Verified\r\n\r\n1 item(s) read back differently from what "
                             "was written:\r\nitem 9 (B692, Maximum ON duration): wrote 150, "
                             "read back 151\r\n\r\nThe board may not hold these values. Check "
                             "the cable and download again before the machine runs."));
    prompts.Clear();
    ShowVerifyFailure(prompts, transfer);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("QUARVELTA"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Error);
    EXPECT_EQ(prompts.Last().text, transfer.VerifyFailureText());
}

TEST(VerifyQuestionTest, TheTransferQuestionsCarryTheCheckBox) {
    test::ScriptedPrompts prompts;
    for (const bool upload : {true, false}) {
        for (const bool before : {false, true}) {
            prompts.SetCheckBox(!before);
            prompts.Answer(PromptAnswer::Yes);
            bool verify = before;
            EXPECT_TRUE(ConfirmTransfer(prompts, upload, verify));
            EXPECT_EQ(verify, !before);
            EXPECT_EQ(prompts.Last().title,
                      QString::fromLatin1(upload ? kUploadTitle : kDownloadTitle));
            EXPECT_EQ(prompts.Last().text, upload ? UploadConfirmText() : DownloadConfirmText());
            EXPECT_EQ(prompts.Last().checkBox, QStringLiteral("&Verify data transfers"));
            EXPECT_EQ(prompts.Last().checked, before);
        }
    }
    bool verify = true;
    EXPECT_FALSE(ConfirmTransfer(prompts, true, verify)); // unanswered: No, the box as it was
    EXPECT_TRUE(verify);
}

} // namespace
} // namespace quarvelta
