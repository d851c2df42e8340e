// The read-back after a program download: what it reads and expects, and how it ends against a
// board that holds the program, one with a failing memory cell, and one that stops answering.
#include "link/ProgramVerify.h"

#include "link/BoardConstants.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

HexRecord Record(uint16_t address, const QByteArray& data) {
    return {address, data, 1};
}

// Joins the expected bytes of the chunks and leaves their addresses out, so a gap between two runs
// does not show.
QByteArray Expected(const VerifyPlan& plan) {
    QByteArray all;
    for (const VerifyChunk& c : plan.chunks)
        all += c.expected;
    return all;
}

TEST(PlanVerify, EveryAddressOnceTheLastRecordWinsAndChunksStayInTheirRun) {
    // The records cover 4000H to 4013H and 5000H to 5002H, 23 addresses in all; 4010H and 4011H
    // are written twice and count once. The first run is cut after 16 bytes, at 4010H, and its
    // rest reads bbaa.
    const VerifyPlan plan = PlanVerify({Record(0x4000, QByteArray(20, 'a')),
                                        Record(0x4010, QByteArray(2, 'b')), // over the first
                                        Record(0x5000, QByteArray(3, 'c'))});
    EXPECT_EQ(plan.bytes, 23);
    EXPECT_EQ(plan.unreadable, 0);
    ASSERT_EQ(plan.chunks.size(), 3u);
    EXPECT_EQ(plan.chunks[0].address, 0x4000);
    EXPECT_EQ(plan.chunks[0].expected, QByteArray(16, 'a'));
    EXPECT_EQ(plan.chunks[1].address, 0x4010);
    EXPECT_EQ(plan.chunks[1].expected, QByteArray("bbaa"));
    EXPECT_EQ(plan.chunks[2].address, 0x5000); // not joined to the run before it
    EXPECT_EQ(plan.chunks[2].expected, QByteArray("ccc"));
}

TEST(PlanVerify, TheIdentityWrittenOverTheRecordsIsExpectedAndFF00OnCannotBeRead) {
    // The spaces are dropped, ABC is filled with zeros to eight bytes, and the two numbers follow
    // as one byte each: 28 is 1CH and 10 is 0AH.
    const QByteArray ident =
        WrittenIdentBytes(QStringLiteral(" ABC "), QStringLiteral(" 28"), QStringLiteral(" 10"));
    EXPECT_EQ(ident, QByteArray("ABC\0\0\0\0\0\x1c\x0a", 10));
    const VerifyPlan plan =
        PlanVerify({Record(0xEFEC, QByteArray(8, 'x')), Record(0xFEFE, QByteArray(4, 'y'))}, ident);
    // The first record covers EFECH to EFF3H and the identity begins at EFF0H, so its first four
    // bytes replace the last four x; the six beyond the record are not expected. Of the second
    // record FEFEH and FEFFH can be read, while FF00H and FF01H are only counted as unreadable.
    EXPECT_EQ(Expected(plan), QByteArray("xxxxABC\0yy", 10));
    EXPECT_EQ(plan.bytes, 10);
    EXPECT_EQ(plan.unreadable, 2);
}

constexpr int kImageAddress = 0x4000;

class VerifyTest : public LinkFixture {
protected:
    // Downloads a 1 KiB image (ident ABC) through the whole download; the plan of its verify.
    VerifyPlan Download() {
        FileSet files{dir.path() + QStringLiteral("/P")};
        files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
        image = RandomBytes(0x400, 3);
        ObjcopyHex(dir.path(), image, kImageAddress, files.Path("hex"));
        Open();
        link.DownloadFile(files.Kdx());
        // The answer has to be queued before RunToEnd, because the question comes up during the
        // run.
        prompts.Answer(PromptAnswer::Yes); // the identity question
        ProgramDownload download(link);
        EXPECT_EQ(download.RunToEnd(), ProgramTransfer::Step::Finished);
        // The messages and traffic of the download are dropped, so the tests count only what the
        // verify shows and sends. The plan is taken from the finished download.
        prompts.Clear();
        board.ClearTraffic();
        return ProgramVerify::PlanAfter(download, link);
    }

    QByteArray image;
};

TEST_F(VerifyTest, ACleanDownloadVerifies) {
    ProgramVerify verify(link, Download());
    EXPECT_EQ(verify.Plan().bytes, 0x400);
    EXPECT_EQ(verify.RunToEnd(), ProgramTransfer::Step::Finished);
    EXPECT_EQ(verify.Outcome().compared, 0x400);
    EXPECT_EQ(verify.Outcome().differing, 0);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Verify"));
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Verify Complete!\r\n\r\nAll 1024 bytes "
                                                  "sent were read back: the program in the board "
                                                  "is the file's."));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
    // 1024 bytes in chunks of 16 make 64 steps of progress.
    EXPECT_EQ(link.TransferRecordsDone(), 64);
    EXPECT_EQ(link.TransferRecordsTotal(), 64);
    // Only reads: attention, read mode, then two bytes out and one back per byte.
    EXPECT_EQ(board.SentBytes().size(), 2 + 2 * 0x400);
    EXPECT_TRUE(link.OnlineMode);
}

TEST_F(VerifyTest, AFailingMemoryCellNamesTheFirstDifferenceAndTheCount) {
    const int bad = kImageAddress + 0x123;
    // Set before Download runs, since the byte is spoilt as it is stored: the lowest bit at 4123H
    // is flipped.
    board.Faults().corruptStoreAddress = bad;
    ProgramVerify verify(link, Download());
    EXPECT_EQ(board.Peek(bad), uint8_t(image[0x123]) ^ 1); // the download saw right sums
    EXPECT_EQ(verify.RunToEnd(), ProgramTransfer::Step::Failed);
    EXPECT_EQ(verify.Outcome().firstDifference, bad);
    EXPECT_EQ(verify.Outcome().differing, 1);
    const QString file = QStringLiteral("%1H").arg(uint8_t(image[0x123]), 2, 16, QLatin1Char('0'));
    const QString inBoard =
        QStringLiteral("%1H").arg(uint8_t(image[0x123]) ^ 1, 2, 16, QLatin1Char('0'));
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("The program in the board is not the file's!\r\n\r\nFirst difference "
                             "at address 4123H: the file has %1, the board %2.\r\n1 of 1024 bytes "
                             "differ.\r\n\r\nDownload the program again before the machine runs.")
                  .arg(file.toUpper(), inBoard.toUpper()));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Error);
    EXPECT_TRUE(link.OnlineMode); // the board answers; only the program is wrong
}

TEST_F(VerifyTest, ABoardThatStopsAnsweringLeavesTheVerifyNotCompleteAndOffline) {
    const VerifyPlan plan = Download();
    // The download comes first because BytesReceived must already include its bytes. The verify
    // then sends 2 bytes to enter read mode and 2 for each address, so byte 2 + 80 + 1 is the high
    // byte of the 41st address, 4000H + 40 = 4028H.
    board.Faults().silentFromByte = board.BytesReceived() + 2 + 2 * 40 + 1; // after 40 bytes
    ProgramVerify verify(link, plan);
    EXPECT_EQ(verify.RunToEnd(), ProgramTransfer::Step::Failed);
    EXPECT_EQ(verify.Outcome().compared, 40);
    EXPECT_TRUE(prompts.Last().text.startsWith(
        QStringLiteral("Program Verify Not Complete!\r\n\r\nAddress 4028H could not be read back "
                       "from the board; 40 of 1024 bytes were compared.")))
        << prompts.Last().text.toStdString();
    EXPECT_FALSE(link.OnlineMode);
}

TEST_F(VerifyTest, OneSpoiltAnswerIsReadAgain) {
    const VerifyPlan plan = Download();
    board.Faults().wrongEchoAt = board.BytesReceived() + 2 + 2 * 10 + 1; // the 11th high byte
    ProgramVerify verify(link, plan);
    // Only one answer is wrong, so reading that address again succeeds, and the byte counts once
    // among the 1024.
    EXPECT_EQ(verify.RunToEnd(), ProgramTransfer::Step::Finished);
    EXPECT_EQ(verify.Outcome().compared, 0x400);
}

TEST_F(VerifyTest, CancelStopsWithoutAMessage) {
    ProgramVerify verify(link, Download());
    EXPECT_EQ(verify.Next(), ProgramTransfer::Step::Continue); // begins
    EXPECT_EQ(verify.Next(), ProgramTransfer::Step::Continue); // the first chunk
    verify.Cancel();
    // The Next after Cancel reports the end, and the 16 bytes of the one chunk already compared
    // stay in the outcome.
    EXPECT_EQ(verify.Next(), ProgramTransfer::Step::Cancelled);
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(verify.Outcome().compared, 16);
}

TEST_F(VerifyTest, OfflineItIsRefused) {
    const VerifyPlan plan = Download();
    // The download needs the link, so it goes offline only afterwards. The refusal shows a message
    // but sends no byte.
    link.OnlineMode = false;
    ProgramVerify verify(link, plan);
    EXPECT_EQ(verify.RunToEnd(), ProgramTransfer::Step::Failed);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Verify"));
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

} // namespace
} // namespace quarvelta::test
