#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

class ProtocolTest : public LinkFixture {};

TEST_F(ProtocolTest, WordReadSwitchesModeOnceAndReusesTheParse) {
    Open();
    board.PokeWord(690, 0x1234);
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("4660"));
    EXPECT_EQ(link.RSRead(QStringLiteral("w690")), QStringLiteral("4660"));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 1, 0x02, 0xB2, 0x02, 0xB3, 0x02, 0xB2, 0x02, 0xB3}));
    EXPECT_EQ(board.AnsweredBytes(),
              Bytes({0x55, 0x55, 0x02, 0x34, 0x02, 0x12, 0x02, 0x34, 0x02, 0x12}));
    EXPECT_TRUE(prompts.Messages().empty());
}

} // namespace
} // namespace quarvelta::test
