// The scanner behind the manual check, on a small fixture of the kinds of calls the tool has.
#include "MessageScanner.h"

#include <gtest/gtest.h>

namespace quarvelta::help {
namespace {

// The title sits in a header of its own, so the #constant and #function cases pass only if a
// constant is found across files.
const char kHeader[] = R"(#pragma once
constexpr char kTitle[] = "Fixture Title";
)";

// The scanner reads this as plain text; it is not compiled as code. A marker such as #literal
// stands on the line where its call begins, and LineOf takes the first occurrence, so a marker
// must not appear earlier in the text. The raw string keeps \r\n and \" as backslash sequences,
// which leaves the decoding to the scanner. A closing parenthesis directly followed by a double
// quote would end the string early.
const char kSource[] = R"(#include "fixture.h"
constexpr int kErrGone = 75;

QString ConfirmText() {
    return QStringLiteral("Are you sure?\r\nThe board is written.");
}

bool Read(const QString& path, QString* error) {
    if (path.isEmpty())
        *error = QStringLiteral("no file was named");
    return false;
}

int Fail(Session& s, const QString& why) {
    s.Err() << "quarvelta-cli: " << why << '\n';
    return 1;
}

void Calls(Prompts& p, Session& s, const Thing& t, const QString& path, bool a) {
    p.Tell(QStringLiteral("Cannot open %1.\r\nCheck the " // #literal
                          "cable and the \"port\"."), QStringLiteral("Port Error"), PromptIcon::Error);
    p.Tell(QStringLiteral("Nothing to print"), QString::fromLatin1(kTitle), PromptIcon::Warning); // #constant
    p.Ask(ConfirmText(), kTitle, PromptIcon::Question, PromptButtons::YesNo); // #function
    p.Tell(t.text, QStringLiteral("Fixture"), PromptIcon::Error); // #unresolved
    Fail(s, QStringLiteral("%1: no such file").arg(path)); // #forwarded
    QString error;
    Read(path, &error);
    p.Tell(ErrorMessageText(kErrGone, error), QStringLiteral("Reading"), PromptIcon::Error); // #error
    QString why;
    if (a)
        why = QStringLiteral("first reason");
    else
        why = QStringLiteral("second reason");
    p.Tell(why, QStringLiteral("Why"), PromptIcon::Error); // #local
    const QString chosen = Choose(QStringLiteral("Pick a file"));
    p.Tell(QStringLiteral("Cannot read ") + chosen, QStringLiteral("Reading"), PromptIcon::Error); // #value
    s.Err() << "usage: quarvelta-cli read ADDR\n"; // #usage
}
)";

// Kept as a separate source so that the #error case has to look the function up outside the
// calling file. Its literal gives "Error Number =", cut at %1.
const char kPrompts[] = R"(
QString ErrorMessageText(int number, const QString& description) {
    return QStringLiteral("Error Number = %1\r\n\r\n%2").arg(number).arg(description);
}
)";

// Counts the line breaks before the marker and adds one, as lines start at 1: #literal has 19
// before it and gives 20. With an unknown marker indexOf returns -1, left(-1) keeps the whole
// text, and the result is the line after the last break.
int LineOf(const char* marker) {
    const QString source = QString::fromLatin1(kSource);
    return int(source.left(source.indexOf(QLatin1String(marker))).count(u'\n')) + 1;
}

struct Case {
    const char* marker;
    // Expected texts in the order of first appearance; the order is compared too.
    QStringList fragments;
    // If this and fragments are both empty, the case expects no reported call at all.
    QStringList untraced;
};

// GoogleTest finds this through the namespace of Case and shows the marker in its output instead
// of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.marker;
}

class ScannerCase : public testing::TestWithParam<Case> {};

TEST_P(ScannerCase, GivesTheFixedWordsOfTheCall) {
    const Case& c = GetParam();
    const MessageScanner scanner(
        {{QStringLiteral("src/fixture.h"), QString::fromLatin1(kHeader)},
         {QStringLiteral("src/fixture.cpp"), QString::fromLatin1(kSource)},
         {QStringLiteral("src/Prompts.cpp"), QString::fromLatin1(kPrompts)}});
    const int line = LineOf(c.marker);
    std::vector<MessageCall> found;
    // The line number alone is not enough, because the three sources number their lines
    // independently.
    for (const MessageCall& call : scanner.Calls())
        if (call.file == u"src/fixture.cpp" && call.line == line)
            found.push_back(call);
    // Has to return before the size check below, which demands exactly one call.
    if (c.fragments.isEmpty() && c.untraced.isEmpty()) {
        EXPECT_TRUE(found.empty()) << "a call was reported on line " << line;
        return;
    }
    ASSERT_EQ(found.size(), 1u) << "calls on line " << line;
    QStringList texts;
    for (const Fragment& f : found[0].fragments)
        texts << f.text;
    // A text may be reached by more than one way; the first occurrence is kept, so the comparison
    // ignores repeats but not order.
    texts.removeDuplicates();
    EXPECT_EQ(texts, c.fragments);
    EXPECT_EQ(found[0].untraced, c.untraced);
}

// The name generator skips the '#', which GoogleTest does not allow in a test name. In the #error
// row, 75 comes from kErrGone and "no file was named" from what Read writes through its pointer.
INSTANTIATE_TEST_SUITE_P(
    Calls, ScannerCase,
    testing::Values(
        // Placeholders and line breaks cut; adjacent literals joined; escapes decoded.
        Case{"#literal", {"Cannot open", "Check the cable and the \"port\".", "Port Error"}, {}},
        Case{"#constant", {"Nothing to print", "Fixture Title"}, {}},
        Case{"#function", {"Are you sure?", "The board is written.", "Fixture Title"}, {}},
        Case{"#unresolved", {"Fixture"}, {"t.text"}},
        // A helper's parameter is followed to the callers that give it.
        Case{"#forwarded", {": no such file"}, {}},
        Case{"#error", {"Error Number =", "Error Number = 75", "no file was named", "Reading"}, {}},
        Case{"#local", {"first reason", "second reason", "Why"}, {}},
        // A name inserted beside fixed words is a value, not followed.
        Case{"#value", {"Cannot read", "Reading"}, {}}, Case{"#usage", {}, {}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.marker + 1); });

TEST(ScannerHelper, NamesTheSourcesOfATextTracedByHand) {
    const MessageScanner scanner(
        {{QStringLiteral("src/fixture.h"), QString::fromLatin1(kHeader)},
         {QStringLiteral("src/fixture.cpp"), QString::fromLatin1(kSource)}});
    // Read returns a bool, so its text is not a return value; the one fragment is the literal
    // assigned inside its body.
    const auto read =
        scanner.FragmentsOf(QStringLiteral("Read"), QStringLiteral("src/fixture.cpp"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->front().text, u"no file was named");
    // An unknown name must give no value, which a caller can tell apart from a name that is found
    // but has no fixed words.
    EXPECT_FALSE(scanner.FragmentsOf(QStringLiteral("Missing"), QStringLiteral("src/fixture.cpp")));
}

// Tags vanish without leaving a space, while the line break and &nbsp; each become an ordinary
// one. Entities must be decoded after the tags are removed, or the decoded <C> would be dropped as
// a tag.
TEST(ManualText, IsWhatAReaderSees) {
    EXPECT_EQ(VisibleText(QStringLiteral("<p>Cannot open <i>the file</i>:&nbsp;A &amp; B\n"
                                         "&lt;C&gt; &quot;x&quot; &#39;y&#39;</p>")),
              u"Cannot open the file : A & B <C> \"x\" 'y'");
}

} // namespace
} // namespace quarvelta::help
