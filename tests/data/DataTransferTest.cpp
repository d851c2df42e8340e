/*
 * Runs uploads and downloads between the working data set and a simulated board, then compares the
 * values on both sides and the exact bytes sent. A test opens the link, prepares the data, starts
 * a transfer by its mode number and steps it with Next or RunToEnd; the label modes also read
 * their range from modUtility. Failures are produced in two ways: the board falls silent from a
 * given byte on, or a port placed around the simulated one alters chosen answers. The label range
 * rules and the prompts are tested without a link.
 */
#include "data/DataTransfer.h"
#include "boardsim/ProcessModel.h"
#include "data/modUtility.h"
#include "link/Address.h"
#include "support/ForwardingPort.h"
#include "support/LinkFixture.h"

#include <set>

namespace quarvelta {
namespace {

// Forwards to the simulated port, but spoils the board's answer to chosen sendings of one byte
// value (counted from when it is armed): the link sees a wrong echo, the board saw nothing odd.
class SpoilingPort final : public test::ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    // Arming restarts the count, and occurrences are numbered from 1: {1, 2} spoils the answers to
    // the first two sendings of value. Arm it after the link is open, or bytes sent while opening
    // would be counted too.
    void Spoil(uint8_t value, std::set<int> occurrences) {
        mValue = value;
        mOccurrences = std::move(occurrences);
        mSeen = 0;
    }

    bool Send(const QByteArray& bytes) override {
        // The cast is needed where char is signed, since bytes from 0x80 up would otherwise
        // compare as negative. The counter stands behind the && so that it advances for matching
        // bytes alone.
        for (char c : bytes)
            if (uint8_t(c) == mValue && mOccurrences.count(++mSeen))
                mSpoilNext = true;
        return mIn.Send(bytes);
    }
    int ReadByte() override {
        int b = mIn.ReadByte();
        // A negative result means that no byte was there. The flag then stays set, so the spoiling
        // falls on the next real answer.
        if (b >= 0 && mSpoilNext) {
            mSpoilNext = false;
            // Flipping one bit guarantees a byte that differs from the true one and still lies in
            // 0 to 255.
            b ^= 0x40;
        }
        return b;
    }

private:
    // No byte equals -1, so the port passes everything through unchanged until Spoil is called.
    int mValue = -1;
    std::set<int> mOccurrences;
    int mSeen = 0;
    bool mSpoilNext = false;
};

QStringList Addresses(std::initializer_list<const char*> list) {
    QStringList r;
    for (const char* a : list)
        r << QString::fromLatin1(a);
    return r;
}

// Addresses of labels from..to, in the controller's layout: ON bytes, then CYCLE words.
QStringList LabelAddresses(int from, int to) {
    // Labels are 30 addresses apart. Label 5 gives B3250 to B3257, then W3260 to W3274 in steps of
    // two, because a word takes two addresses.
    QStringList r;
    for (int L = from; L <= to; ++L) {
        for (int d = 0; d < 8; ++d)
            r << QStringLiteral("B%1").arg(3100 + 30 * L + d);
        for (int d = 0; d < 8; ++d)
            r << QStringLiteral("W%1").arg(3110 + 30 * L + 2 * d);
    }
    return r;
}

QStringList ShiftAddresses() {
    // The step is four because a D item covers four byte addresses: D940, D944 and so on to D968.
    QStringList r;
    for (int d = 0; d < 8; ++d)
        r << QStringLiteral("D%1").arg(940 + 4 * d);
    return r;
}

// What the link sends for these reads (mode 1) or writes (mode 2) after one mode switch.
QByteArray ExpectedTraffic(const QStringList& addresses, bool upload, const DataSet& values) {
    // The attention byte 0xFF and the mode byte open the stream once; the items follow without
    // another switch.
    QByteArray b("\xFF", 1);
    b.append(char(upload ? 1 : 2));
    for (const QString& text : addresses) {
        const ParsedAddress a = ParseAddress(text).address;
        // Each text must occur in values.Address, because the position found there selects the
        // value to send.
        const int index = int(std::find(values.Address.begin(), values.Address.end(), text) -
                              values.Address.begin());
        const auto bytes = SplitValue(a, uint64_t(values.Value[size_t(index)]));
        // Each byte of an item goes out with its own address, high part first: B1013 is sent as 3
        // and 245, since 3 * 256 + 245 = 1013. W690 therefore takes four bytes in an upload and
        // six in a download, where a value byte follows each address.
        for (int i = 0; i < a.Width(); ++i) {
            b.append(char((a.number + i) / 256));
            b.append(char((a.number + i) % 256));
            if (!upload)
                b.append(char(bytes[size_t(i)]));
        }
    }
    return b;
}

class DataTransferTest : public test::LinkFixture {
protected:
    DataTransferTest() : model(board), spoiler(port), transfer(link, u) {
        u.InitDataSets();
        model.InitialiseMemory();
        for (int d = 0; d < 8; ++d) { // shift counts 12345678 + d as two four-digit words
            // The low four digits lie at the lower address, so D940 reads as 1234 * 10000 + 5678 =
            // 12345678.
            board.PokeWord(940 + 4 * d, uint16_t(5678 + d));
            board.PokeWord(942 + 4 * d, 1234);
        }
    }
    // Opens the link through the spoiling port, then forgets the traffic and prompts of the
    // opening so that a test sees those of its transfer.
    void OpenSpoiling() {
        link.OpenRSComm(spoiler);
        ASSERT_TRUE(link.OnlineMode);
        board.ClearTraffic();
        prompts.Clear();
    }
    // The controller's value at an address.
    int64_t BoardValue(const QString& text) const {
        // The bytes come straight from the board's memory, so checking a value adds nothing to the
        // recorded link traffic.
        const ParsedAddress a = ParseAddress(text).address;
        std::array<int, 4> bytes{};
        for (int i = 0; i < a.Width(); ++i)
            bytes[size_t(i)] = board.Peek(int(a.number) + i);
        return JoinValue(a, bytes);
    }
    // Working values that fit their addresses and differ from what the board holds.
    void FillWorkingValues() {
        // The formulas stay within each width: bytes below 250, words from 40000 up to at most
        // 41613, and double words of eight digits, as two four-digit halves can hold. Words above
        // 32767 also show that they are read back without a sign. The index in the formula makes
        // neighbouring items differ, so a swapped address is noticed.
        for (int i = 0; i <= kDataCount; ++i) {
            const int width = ParseAddress(u.gDataSet.Address[size_t(i)]).address.Width();
            u.gDataSet.Value[size_t(i)] = width == 1   ? (i * 3 + 1) % 250
                                          : width == 2 ? 40000 + i
                                                       : 98760000 + i;
        }
    }
    // Runs the transfer of mode from its start; the steps' result.
    DataTransfer::Step Run(int mode) {
        // EXPECT is used because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(transfer.Start(mode));
        return transfer.RunToEnd();
    }

    // Members are built in the order of declaration, so u must stay ahead of transfer, which is
    // constructed from it.
    modUtility u;
    ProcessModel model;
    SpoilingPort spoiler;
    DataTransfer transfer;
};

struct ModeCase {
    const char* name;
    int mode, labelFrom, labelTo;
    QStringList addresses;
    // For a partial transfer this is one more than the number of items, 6 for the five set-up
    // items; for the two full transfers it equals the number, 1614.
    int maximum;
    const char* status;
};

TEST_F(DataTransferTest, EachModeTransfersItsAddressesInOrder) {
    // A full transfer goes through the table in index order. W686 belongs to it but not to the
    // set-up modes, which move five items.
    QStringList all = ShiftAddresses();
    all << Addresses({"W690", "B692", "B1013", "B1014", "B694", "W686"}) << LabelAddresses(0, 99);
    const QStringList setup = Addresses({"W690", "B692", "B1013", "B1014", "B694"});
    const ModeCase cases[] = {
        {"upload setup", 0, 0, 0, setup, 6, "Uploading Set-up Data, Please Standby"},
        {"upload shift", 1, 0, 0, ShiftAddresses(), 9, "Uploading Shift Data, Please Standby"},
        {"upload label 5", 2, 5, 5, LabelAddresses(5, 5), 17,
         "Uploading Label Data, Please Standby"},
        {"upload all labels", 2, 0, 99, LabelAddresses(0, 99), 1601,
         "Uploading Label Data, Please Standby"},
        {"upload all", 4, 0, 0, all, 1614, "Uploading, Please Standby"},
        {"download setup", 10, 0, 0, setup, 6, "Downloading Set-Up Data, Please Standby"},
        {"download shift", 11, 0, 0, ShiftAddresses(), 9, "Downloading Shift Data, Please Standby"},
        {"download labels 98-99", 12, 98, 99, LabelAddresses(98, 99), 33,
         "Downloading Label Data, Please Standby"},
        {"download all", 14, 0, 0, all, 1614, "Downloading, Please Standby"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A newly opened link makes the transfer send its mode switch again, which ExpectedTraffic
        // puts at the start of every stream. Resetting the data sets removes what an earlier
        // upload stored.
        link.CloseRSComm();
        Open();
        u.InitDataSets();
        if (!IsUpload(c.mode))
            FillWorkingValues();
        u.gLabelFrom = int16_t(c.labelFrom);
        u.gLabelTo = int16_t(c.labelTo);
        const DataSet before = u.gDataSet;

        ASSERT_TRUE(transfer.Start(c.mode));
        EXPECT_EQ(u.gTransferMode, c.mode);
        EXPECT_EQ(transfer.Maximum(), c.maximum);
        EXPECT_EQ(transfer.StatusText(), QString::fromLatin1(c.status));
        EXPECT_EQ(transfer.RunToEnd(), DataTransfer::Step::Finished);
        // Progress counts finished items and so need not reach Maximum: a set-up transfer ends at
        // 5 of 6.
        EXPECT_EQ(transfer.Progress(), c.addresses.size());
        EXPECT_TRUE(prompts.Messages().empty());

        DataSet sent = before;
        for (int i = 0; i <= kDataCount; ++i) {
            const QString& a = u.gDataSet.Address[size_t(i)];
            const bool moved = c.addresses.contains(a);
            if (IsUpload(c.mode)) { // moved items now hold the board's value, the rest as before
                EXPECT_EQ(u.gDataSet.Value[size_t(i)],
                          moved ? BoardValue(a) : before.Value[size_t(i)])
                    << a.toStdString();
                sent.Value[size_t(i)] = u.gDataSet.Value[size_t(i)];
            } else if (moved) {
                EXPECT_EQ(BoardValue(a), before.Value[size_t(i)]) << a.toStdString();
            }
        }
        // The loop does not look at board addresses outside the selection. Comparing the whole
        // stream does: an extra, missing or reordered access changes the bytes.
        EXPECT_EQ(board.SentBytes(), ExpectedTraffic(c.addresses, IsUpload(c.mode), sent));
    }
}

TEST_F(DataTransferTest, OtherModesTransferNothing) {
    Open();
    // A refused mode must still leave the object in a state where Next can be called and ends at
    // once.
    for (int mode : {3, 5, 9, 13, 15, -1}) {
        EXPECT_FALSE(transfer.Start(mode));
        EXPECT_EQ(transfer.StatusText(), QStringLiteral("Please Standby"));
        EXPECT_EQ(transfer.Next(), DataTransfer::Step::Finished);
    }
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

TEST(LabelRangeTest, NormalisesTheBounds) {
    struct Case {
        bool all;
        const char *from, *to;
        int16_t wantFrom, wantTo;
        bool cancelled;
    };
    // Each bound is rounded and held within 0 to 99, then an upper bound below the lower one is
    // raised to it: "150" and "10" give 99 and 99. A text without a number sets cancelled, and its
    // bound falls back to 0 for the lower or 99 for the upper; the other bound is still read.
    const Case cases[] = {
        {true, "7", "abc", 0, 99, false}, // the texts do not count with "All Labels"
        {false, "5", "3", 5, 5, false},
        {false, "-4", "250", 0, 99, false},
        {false, "150", "10", 99, 99, false},
        {false, " 12 ", "+20", 12, 20, false},
        {false, "2.5", "3.5", 2, 4, false}, // halves to the even neighbour
        {false, "0.6", "1e1", 1, 10, false},
        {false, "1e9", "5", 99, 99, false}, // far outside 16 bits: as any bound above 99
        {false, "-99999", "-7", 0, 0, false},
        {false, "abc", "3", 0, 3, true},
        {false, "4", "", 4, 99, true},
        {false, "", "", 0, 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " / " + c.to);
        const LabelRange r =
            NormaliseLabelRange(c.all, QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        EXPECT_EQ(r.from, c.wantFrom);
        EXPECT_EQ(r.to, c.wantTo);
        EXPECT_EQ(r.cancelled, c.cancelled);
    }
}

TEST_F(DataTransferTest, CancelStopsBeforeTheNextItem) {
    Open();
    // The marker -1 shows afterwards which items were stored.
    for (int i = 0; i <= kDataCount; ++i)
        u.gDataSet.Value[size_t(i)] = -1;
    ASSERT_TRUE(transfer.Start(kUploadAll));
    // Each step moves one item, so twenty steps store the items 0 to 19 and leave item 20 as the
    // first one untouched.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(transfer.Next(), DataTransfer::Step::Continue);
    transfer.Cancel();
    const qsizetype sent = board.SentBytes().size();
    EXPECT_EQ(transfer.Next(), DataTransfer::Step::Cancelled);
    // A cancelled transfer stays cancelled: further calls give the same answer and send nothing.
    EXPECT_EQ(transfer.Next(), DataTransfer::Step::Cancelled);
    EXPECT_EQ(board.SentBytes().size(), sent);
    EXPECT_EQ(transfer.Progress(), 20);
    for (int i = 0; i <= kDataCount; ++i)
        EXPECT_EQ(u.gDataSet.Value[size_t(i)] == -1, i >= 20) << i;
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(DataTransferTest, CommunicationErrorKeepsEarlierItemsAndLeavesTheFailingOne) {
    // Upload of the shift counts: the board falls silent inside the fourth count's read.
    Open();
    for (int d = 0; d < 8; ++d)
        u.gDataSet.Value[size_t(d)] = -1;
    // 2 bytes of mode switch, 3 complete counts of 8 bytes (four addresses of two bytes each), and
    // 3 bytes into the fourth count.
    board.Faults().silentFromByte = board.BytesReceived() + 2 + 3 * 8 + 3;
    EXPECT_EQ(Run(kUploadShift), DataTransfer::Step::Failed);
    // The fourth count had already been partly read, yet it keeps -1: a value is stored once all
    // its bytes have arrived.
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(u.gDataSet.Value[size_t(d)], d < 3 ? 12345678 + d : -1) << d;
    EXPECT_TRUE(link.CommError);
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_EQ(prompts.Last().text.left(37),
              QStringLiteral("Cannot Communicate with Target Board."));

    // Download of the set-up data: silent from the third item's first byte.
    board.Faults().silentFromByte = -1;
    // The first half left CommError set; the second half has to begin without it.
    link.CommError = false;
    link.CloseRSComm();
    Open();
    FillWorkingValues();
    const uint8_t oldCompensation = board.Peek(1013);
    // 2 bytes of mode switch, 6 for the word W690, 3 for the byte B692, and 1 to reach the next
    // item.
    board.Faults().silentFromByte = board.BytesReceived() + 2 + 6 + 3 + 1;
    EXPECT_EQ(Run(kDownloadSetup), DataTransfer::Step::Failed);
    EXPECT_EQ(BoardValue(QStringLiteral("W690")), u.gDataSet.Value[8]);
    EXPECT_EQ(BoardValue(QStringLiteral("B692")), u.gDataSet.Value[9]);
    EXPECT_EQ(board.Peek(1013), oldCompensation);
    EXPECT_EQ(transfer.Progress(), 2);
}

// The link is not opened here. Start still accepts the mode, and the failure comes from the first
// step.
TEST_F(DataTransferTest, ClosedLinkFailsAtOnceWithoutStoring) {
    const DataSet before = u.gDataSet;
    EXPECT_EQ(Run(kUploadSetup), DataTransfer::Step::Failed);
    EXPECT_EQ(u.gDataSet, before);
    EXPECT_EQ(transfer.Progress(), 0);
}

TEST_F(DataTransferTest, WrongEchoIsRetriedOnceThenStopsTheTransfer) {
    struct Case {
        const char* name;
        int mode;
        // 1013 and 1014 both have the high byte 3, while the addresses sent before them have 2.
        // The first 3 on the line is therefore B1013's, and the second one is its repetition if
        // the first was answered wrongly.
        std::set<int> spoiled; // sendings of byte 3 (the high byte of B1013) answered wrongly
        DataTransfer::Step result;
    };
    const Case cases[] = {
        {"upload, once", kUploadSetup, {1}, DataTransfer::Step::Finished},
        {"upload, twice", kUploadSetup, {1, 2}, DataTransfer::Step::Failed},
        {"download, once", kDownloadSetup, {1}, DataTransfer::Step::Finished},
        {"download, twice", kDownloadSetup, {1, 2}, DataTransfer::Step::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.CloseRSComm();
        OpenSpoiling();
        u.InitDataSets();
        model.InitialiseMemory();
        u.gDataSet.Value[9] = 180; // values without the byte 3 in them
        u.gDataSet.Value[10] = 40;
        u.gDataSet.Value[11] = 90;
        u.gDataSet.Value[12] = 5;
        const DataSet before = u.gDataSet;
        const uint8_t boardBefore[] = {board.Peek(1013), board.Peek(1014), board.Peek(694),
                                       board.Peek(0x3FF)};
        // Armed last, so that the count begins with the transfer itself.
        spoiler.Spoil(3, c.spoiled);

        EXPECT_EQ(Run(c.mode), c.result);
        // A wrong echo fails the transfer without setting CommError, unlike a board that falls
        // silent.
        EXPECT_FALSE(link.CommError);
        const bool failed = c.result == DataTransfer::Step::Failed;
        // W690 and B692 come before the spoiled item and are complete in all four cases.
        EXPECT_EQ(transfer.Progress(), failed ? 2 : 5);
        if (IsUpload(c.mode)) {
            EXPECT_EQ(u.gDataSet.Value[10], failed ? before.Value[10] : board.Peek(1013));
            EXPECT_EQ(u.gDataSet.Value[12], failed ? before.Value[12] : board.Peek(694));
        } else {
            // The failed item's own byte is not known; a byte next to it must not catch the
            // attention that follows (0x3F5 interrupted after its high byte once became 0x3FF).
            if (!failed) {
                EXPECT_EQ(board.Peek(1013), 40);
            }
            EXPECT_EQ(board.Peek(0x3FF), boardBefore[3]);
            EXPECT_EQ(board.Peek(1014), failed ? boardBefore[1] : 90);
            EXPECT_EQ(board.Peek(694), failed ? boardBefore[2] : 5);
        }
        // B692 was finished before the trouble began, so its value does not depend on the result:
        // the board's own 200 after an upload, the written 180 after a download.
        EXPECT_EQ(BoardValue(QStringLiteral("B692")), IsUpload(c.mode) ? 200 : 180);
    }
}

TEST_F(DataTransferTest, TheWorkingTableAddressesAreUsedAndEmptyOnesSkipped) {
    // A short set-up file leaves items without addresses: nothing is sent for them. A file
    // with its own address table is transferred at its addresses.
    Open();
    // Item 9 normally has the address B692. The value 77 set below would be overwritten if the
    // item were still read.
    u.gDataSet.Address[9].clear();
    u.gDataSet.Value[9] = 77;
    u.gDataSet.Address[10] = QStringLiteral("B700");
    board.Poke(700, 61);
    EXPECT_EQ(Run(kUploadSetup), DataTransfer::Step::Finished);
    EXPECT_EQ(u.gDataSet.Value[9], 77);
    EXPECT_EQ(u.gDataSet.Value[10], 61);
    // The skipped item counts as progress too: five steps, although four addresses were read.
    EXPECT_EQ(transfer.Progress(), 5);
    EXPECT_EQ(board.SentBytes(),
              ExpectedTraffic(Addresses({"W690", "B700", "B1014", "B694"}), true, u.gDataSet));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST(TransferTextTest, ConfirmationsAndErrorMessage) {
    test::ScriptedPrompts prompts;
    // One answer is supplied for two questions, so the second call shows what happens without one.
    prompts.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(ConfirmTransfer(prompts, true));
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("You are about to Upload Data from the PLC\r\n\r\n"
                             "Do You Wish to Continue?"));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Data Upload"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Question);
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
    EXPECT_FALSE(ConfirmTransfer(prompts, false)); // unanswered: No
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("You are about to Download Data to the PLC\r\n\r\n"
                             "Do You Wish to Continue?"));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Data Download"));
    ShowTransferError(prompts);
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Error Processing Request\r\n\r\nProcess Not Complete"));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("QUARVELTA"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::Ok);
}

} // namespace
} // namespace quarvelta
