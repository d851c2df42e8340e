// Edit > Color Control Passcode: what is written for each answer, the masked input box, and
// that the passcode appears in no message.
#include "data/Passcode.h"
#include "support/BoardWrites.h"
#include "support/LinkFixture.h"
#include "support/ModalAnswer.h"
#include "ui/uiPrompts.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

namespace quarvelta::test {
namespace {

// Runs ChangeColorControlPasscode with scripted answers against a simulated board, then compares
// the byte writes received and the messages shown with the row's expectations. A whole number in
// range must arrive as two writes starting at this address; the other answers in the table must
// write nothing. The scripted prompts record the input box itself as message 0, so a refusal is
// looked for from index 1. The last test uses the real Qt box instead, because masking can only be
// seen there.
constexpr int kPasscode = 1298;

struct PasscodeCase {
    const char* name;
    // nullopt is a cancelled box; a null or blank string is a box accepted without a number. Both
    // must end silently.
    std::optional<QString> answer;
    std::optional<int> written; // the word in W1298 afterwards, when it was written
    const char* message;        // the one message shown, if any
};

// gtest finds this by argument-dependent lookup, so a failing row is printed by name instead of as
// raw bytes.
void PrintTo(const PasscodeCase& c, std::ostream* os) {
    *os << c.name;
}

class PasscodeTest : public LinkFixture, public ::testing::WithParamInterface<PasscodeCase> {};

TEST_P(PasscodeTest, WritesOnlyAWholeNumberAndNeverShowsIt) {
    const PasscodeCase& c = GetParam();
    Open();
    prompts.AnswerInput(c.answer);
    ChangeColorControlPasscode(link, prompts);
    // The question goes through the secret input exactly once, even when its answer is then
    // refused.
    EXPECT_EQ(prompts.SecretInputs(), 1);
    ASSERT_GE(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, QStringLiteral("Please Enter New Passcode (0-65535)"));
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Color Control Passcode"));
    const std::vector<ByteWrite> writes = ByteWrites(board);
    // The low byte goes first: 1234 is 4 * 256 + 210, so 210 goes to 1298 and 4 to 1299. Comparing
    // the whole vector also catches an extra or reordered write.
    if (c.written) {
        EXPECT_EQ(writes, (std::vector<ByteWrite>{{kPasscode, *c.written % 256},
                                                  {kPasscode + 1, *c.written / 256}}));
    } else {
        EXPECT_TRUE(writes.empty());
    }
    EXPECT_EQ(prompts.Messages().size(), c.message ? 2u : 1u);
    // The count above is only an EXPECT; without this guard, Last() could be the input box.
    if (c.message && prompts.Messages().size() == 2) {
        EXPECT_EQ(prompts.Last().text, QLatin1String(c.message));
    }
    // Trimmed because " 42 " could leak as "42". A blank answer trims to nothing and is skipped
    // below, since every string contains the empty one.
    const QString typed = c.answer ? c.answer->trimmed() : QString();
    for (size_t i = 1; i < prompts.Messages().size(); ++i) { // after the input box itself
        if (!typed.isEmpty()) {
            EXPECT_FALSE(prompts.Messages()[i].text.contains(typed));
        }
    }
}

// The row names become test name suffixes, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Answers, PasscodeTest,
    ::testing::Values(
        PasscodeCase{"Cancel", std::nullopt, std::nullopt, nullptr},
        PasscodeCase{"Empty", QString(), std::nullopt, nullptr},
        PasscodeCase{"Blanks", QStringLiteral("   "), std::nullopt, nullptr},
        PasscodeCase{"Number", QStringLiteral("1234"), 1234, nullptr},
        PasscodeCase{"Largest", QStringLiteral("65535"), 65535, nullptr},
        PasscodeCase{"Surrounded", QStringLiteral(" 42 "), 42, nullptr},
        // The link would have read these as other numbers (125, 1234) or refused them.
        PasscodeCase{"Decimal", QStringLiteral("12.5"), std::nullopt,
                     "Error:\rOnly Numerical Data Allowed."},
        PasscodeCase{"Grouped", QStringLiteral("1,234"), std::nullopt,
                     "Error:\rOnly Numerical Data Allowed."},
        PasscodeCase{"Negative", QStringLiteral("-1"), std::nullopt,
                     "Error:\rOnly Numerical Data Allowed."},
        PasscodeCase{"TooLarge", QStringLiteral("70000"), std::nullopt,
                     "Error:\rEntry out of Range (0-65,535)."}),
    [](const auto& info) { return std::string(info.param.name); });

using PasscodeLinkTest = LinkFixture;

TEST_F(PasscodeLinkTest, NothingIsWrittenWhileCommErrorIsSet) {
    Open();
    link.CommError = true;
    prompts.AnswerInput(QStringLiteral("1234"));
    ChangeColorControlPasscode(link, prompts);
    // Raw bytes are checked, not decoded writes, so even a mode switch sent before the write would
    // fail.
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

TEST(PasscodeBoxTest, TypingIsMaskedAndTheBoxStartsEmpty) {
    QtPrompts boxes;
    // Set up before InputSecret, which blocks in the modal box until this lambda closes it.
    auto answer = ModalAnswer::Of<QInputDialog>([](QInputDialog* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Color Control Passcode"));
        EXPECT_EQ(box->labelText(), QStringLiteral("Please Enter New Passcode (0-65535)"));
        auto* text = box->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(text->text().isEmpty());
        QTest::keyClicks(text, QStringLiteral("4321"));
        // displayText() is what the user sees, the mask characters, while text() still holds 4321.
        EXPECT_NE(text->displayText(), QStringLiteral("4321"));
        box->accept();
    });
    EXPECT_EQ(boxes.InputSecret(QStringLiteral("Please Enter New Passcode (0-65535)"),
                                QStringLiteral("Color Control Passcode")),
              QStringLiteral("4321"));

    auto cancel = ModalAnswer::Of<QInputDialog>([](QInputDialog* box) { box->reject(); });
    EXPECT_EQ(boxes.InputSecret(QStringLiteral("p"), QStringLiteral("t")), std::nullopt);
}

} // namespace
} // namespace quarvelta::test
