#include "boardsim/BoardModel.h"
#include "link/BoardConstants.h"

#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

QByteArray Feed(BoardModel& b, std::initializer_list<int> bytes) {
    QByteArray answers;
    for (int v : bytes)
        answers += b.Receive(uint8_t(v));
    return answers;
}

QByteArray Bytes(std::initializer_list<int> v) {
    QByteArray r;
    for (int b : v)
        r.append(char(uint8_t(b)));
    return r;
}

TEST(ProgramMode, RecordsAreAnsweredOnlyWithTheirSum) {
    BoardModel b('D');
    b.Poke(board::kLoadEnableAddress, board::kLoadEnableValue);
    EXPECT_EQ(Feed(b, {0xFF, 3}), Bytes({0x55, 0x55}));
    // 0xFF inside a record is data: the board counts the record's bytes.
    EXPECT_EQ(Feed(b, {3, 0xFF, 0xFE, 0xFF, 0x01, 0x02}),
              Bytes({(3 + 0xFF + 0xFE + 0xFF + 1 + 2) & 0xFF}));
    EXPECT_EQ(b.Peek(0xFFFE), 0xFF);
    EXPECT_EQ(b.Peek(0xFFFF), 0x01);
    EXPECT_EQ(b.Peek(0x0000), 0x02);                    // the address wraps inside the 64 KiB
    EXPECT_EQ(Feed(b, {0, 0x12, 0x34}), Bytes({0x46})); // an empty record: the sum at once
    // 0xFF where a count belongs leaves the mode and disarms the key.
    EXPECT_EQ(Feed(b, {0xFF}), Bytes({0x55}));
    EXPECT_EQ(b.CurrentMode(), BoardModel::Mode::AwaitMode);
    EXPECT_EQ(b.Peek(board::kLoadEnableAddress), 0);
    EXPECT_EQ(Feed(b, {3}), Bytes({0})); // not armed any more
}

TEST(ProgramMode, AFailingCellKeepsAnotherByteThanTheEchoAndTheSumSay) {
    BoardModel b('D');
    b.Faults().corruptStoreAddress = 0x2001;
    b.Poke(board::kLoadEnableAddress, board::kLoadEnableValue);
    EXPECT_EQ(Feed(b, {0xFF, 3}), Bytes({0x55, 0x55}));
    EXPECT_EQ(Feed(b, {2, 0x20, 0x00, 0x10, 0x20}), Bytes({(2 + 0x20 + 0x10 + 0x20) & 0xFF}));
    EXPECT_EQ(b.Peek(0x2000), 0x10);
    EXPECT_EQ(b.Peek(0x2001), 0x21);
    // A write in write mode: echoed as sent, kept altered.
    EXPECT_EQ(Feed(b, {0xFF, 0xFF, 2, 0x20, 0x01, 0x44}),
              Bytes({0x55, 0x55, 0x55, 0x20, 0x01, 0x44}));
    EXPECT_EQ(b.Peek(0x2001), 0x45);
}

TEST(ProgramMode, ALostCountByteLeavesTheBoardInTheMiddleOfTheRecord) {
    BoardModel b('D');
    b.Faults().lostCountAtRecord = 2;
    b.Poke(board::kLoadEnableAddress, board::kLoadEnableValue);
    EXPECT_EQ(Feed(b, {0xFF, 3}), Bytes({0x55, 0x55}));
    EXPECT_EQ(Feed(b, {1, 0x20, 0x00, 0x10}), Bytes({(1 + 0x20 + 0x10) & 0xFF}));
    // The second record's count is lost: 0x20 is taken as the count, and 0xFF is data.
    EXPECT_EQ(Feed(b, {2, 0x20, 0x01, 0x11, 0x12, 0xFF}), QByteArray());
    EXPECT_EQ(b.CurrentMode(), BoardModel::Mode::ProgramLoad);
    EXPECT_EQ(b.Peek(0x0111), 0x12);
    QByteArray rest;
    for (int i = 0; i < 0x1E; ++i)
        rest += b.Receive(0xFF);
    EXPECT_EQ(rest.size(), 1);                 // the sum, once the 0x20 bytes are in
    EXPECT_EQ(Feed(b, {0xFF}), Bytes({0x55})); // where a count belongs: the board leaves
}

TEST(ProgramMode, RefusedWithoutTheKeyAndOnPlsBoards) {
    BoardModel plc('D');
    EXPECT_EQ(Feed(plc, {0xFF, 3}), Bytes({0x55, 0}));
    EXPECT_EQ(Feed(plc, {1, 0x20, 0, 5}), QByteArray()); // idle: not addressed
    EXPECT_EQ(plc.Peek(0x2000), 0);
    BoardModel pls('E');
    pls.Poke(board::kLoadEnableAddress, board::kLoadEnableValue);
    EXPECT_EQ(Feed(pls, {0xFF, 3}), Bytes({0x55, 0})); // 3 is no PLS command
    EXPECT_EQ(Feed(pls, {0xFF, 1, 0x1F, 0xDF}), Bytes({0x55, 0x55, 0x1F, 23})); // memory reads work
}

TEST(ProgramMode, HighAddressFFInReadModeIsAttention) {
    BoardModel b('2');
    b.Poke(0xFF10, 7);
    EXPECT_EQ(Feed(b, {0xFF, 1, 0xFF}), Bytes({0x55, 0x55, 0x55}));
    EXPECT_EQ(b.CurrentMode(), BoardModel::Mode::AwaitMode);
    EXPECT_EQ(Feed(b, {1, 0xFE, 0xF0}), Bytes({0x55, 0xFE, 0}));
}

} // namespace
} // namespace quarvelta::test
