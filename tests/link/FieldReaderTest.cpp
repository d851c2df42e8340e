/*
 * Checks the reader that splits comma-separated text into fields, together with its helpers for a
 * first field, for text decoding and for reading the head of a file. Next hands out one field at a
 * time and gives no value at the end, so callers loop until then. Line ends separate fields just
 * as commas do, and records are not marked: a caller has to know how many fields make one.
 */
#include "link/FieldReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

// The input is a byte array, not text, since the reader works before any character decoding.
struct FieldCase {
    const char* name;
    QByteArray text;
    std::vector<QByteArray> fields;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldReaderCases : public ::testing::TestWithParam<FieldCase> {};

// AtEnd is checked after the loop, so a reader that gives up early on unread input fails even if
// the fields agree.
TEST_P(FieldReaderCases, GivesTheFields) {
    FieldReader r(GetParam().text);
    std::vector<QByteArray> got;
    while (const auto f = r.Next())
        got.push_back(*f);
    EXPECT_EQ(got, GetParam().fields);
    EXPECT_TRUE(r.AtEnd());
}

// A comma promises another field, so "a,\r\nb" and "a," both contain an empty one, whereas a blank
// line adds nothing. Likewise a lone quote gives one empty field and empty input gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReaderCases,
    ::testing::Values(
        FieldCase{"OneRecordPerLine",
                  "0A,\"Watchdog\"\r\n0B,\"RAM\"\r\n",
                  {"0A", "Watchdog", "0B", "RAM"}},
        FieldCase{"CommaInsideQuotes", "05,\"Bad, very bad\"\n", {"05", "Bad, very bad"}},
        FieldCase{
            "BlanksAroundFields", "  05 ,  \"x\"  , plain text  \n", {"05", "x", "plain text"}},
        FieldCase{"BlanksInsideQuotesKept", "\"  a  \"", {"  a  "}},
        FieldCase{"UnclosedQuoteEndsAtLineEnd", "\"open,text\nnext", {"open,text", "next"}},
        FieldCase{"TextAfterClosingQuoteDropped", "\"a\"junk,b", {"a", "b"}},
        FieldCase{"EmptyFieldBetweenCommas", "a,,b", {"a", "", "b"}},
        FieldCase{"CommaBeforeLineEnd", "a,\r\nb", {"a", "", "b"}},
        FieldCase{"TrailingComma", "a,", {"a", ""}},
        FieldCase{"BlankLinesCarryNothing", "\r\n  \r\na\r\n\r\n", {"a"}},
        FieldCase{"CrOnlyLineEnds", "a\rb\r", {"a", "b"}}, FieldCase{"NoFinalLineEnd", "x", {"x"}},
        FieldCase{"Empty", "", {}}, FieldCase{"OnlyAQuote", "\"", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldReader, FirstFieldOfARevisionLine) {
    EXPECT_EQ(FirstField("ABCD1<0:\r\n"), QByteArray("ABCD1<0:"));
    // The length 12 is passed because the text contains zero bytes, which would end a plain C
    // string. The literal is split since "\01" would be read as one octal escape.
    EXPECT_EQ(FirstField(QByteArray("AB\0\0\0\0\0\0"
                                    "1<0:",
                                    12)),
              QByteArray("AB\0\0\0\0\0\0"
                         "1<0:",
                         12));
    EXPECT_EQ(FirstField(""), QByteArray());
}

// C2 B0 is the UTF-8 form of U+00B0. A lone B0 is not valid UTF-8 and is taken as a single-byte
// character. The literals are split because C is a hex digit and would join the escape.
TEST(FieldReader, TextIsUtf8OrTheSingleByteCode) {
    EXPECT_EQ(FieldText("Temp \xC2\xB0"
                        "C"),
              QStringLiteral("Temp \u00B0C"));
    EXPECT_EQ(FieldText("Temp \xB0"
                        "C"),
              QStringLiteral("Temp \u00B0C"));
}

// The fixed seed makes a failing input come back on the next run.
TEST(FieldReader, ArbitraryBytesEndInFiniteFields) {
    QRandomGenerator g(5);
    const char alphabet[] = {'"', ',', '\r', '\n', ' ', 'a', '\t', '\0'};
    for (int i = 0; i < 3000; ++i) {
        QByteArray data;
        const int n = g.bounded(40);
        for (int k = 0; k < n; ++k)
            data.append(alphabet[g.bounded(int(sizeof alphabet))]);
        FieldReader r(data);
        qsizetype total = 0;
        int count = 0;
        while (const auto f = r.Next()) {
            total += f->size();
            // A further field needs a separator, so n bytes give at most n + 1 fields. The limit
            // also stops a reader that makes no progress.
            ASSERT_LE(++count, n + 1);
        }
        // No byte may be handed out twice.
        EXPECT_LE(total, data.size());
    }
}

} // namespace
// The head of a file is read to the byte, also when the limit lies past several reads.
TEST(FieldReader, ReadFileHeadStopsAtTheLimitOrTheEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    QByteArray content(200 * 1024 + 7, '\0');
    // The pattern repeats every 251 bytes, which does not divide a power-of-two block, so a block
    // skipped or read twice shows up as a difference.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 251);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(content), content.size());
    // Closing writes out what QFile still buffers, before the file is read back by path.
    f.close();
    QString error;
    // The content is 204807 bytes long. Limit 0 must still succeed with an empty result, and 1 <<
    // 30 lies beyond the end and gives the whole file.
    for (qint64 limit : {qint64(0), qint64(1), qint64(65536), qint64(150001), qint64(1) << 30}) {
        const std::optional<QByteArray> head = ReadFileHead(path, limit, &error);
        ASSERT_TRUE(head) << error.toStdString();
        EXPECT_EQ(*head, content.left(qsizetype(std::min<qint64>(limit, content.size())))) << limit;
    }
}

} // namespace quarvelta::test
