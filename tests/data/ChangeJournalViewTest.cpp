// What the Change Journal window shows and saves, without the window: the filters, the order
// and the CSV, parsed back.
#include "data/ChangeJournalView.h"

#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

// The trailing Z makes this UTC, and every entry's time is counted from it, so the CSV test can
// expect the exact text 2026-03-01T08:00:00.000Z for minute 0.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-01T08:00:00Z"), Qt::ISODate);

// Leaves user, host, meaning and old value at their defaults, so a test that needs one of them
// sets it afterwards.
ChangeEntry Entry(int minute, const QString& port, const QString& board, const QString& value) {
    ChangeEntry e;
    e.when = kStart.addSecs(60 * minute);
    e.port = port;
    e.board = board;
    e.address = QStringLiteral("B692");
    e.newValue = value;
    return e;
}

// The new value stands in for the whole entry when results are compared, so entries in one journal
// need distinct values.
QStringList Values(const std::vector<ChangeEntry>& entries) {
    QStringList v;
    for (const ChangeEntry& e : entries)
        v << e.newValue;
    return v;
}

TEST(ChangeJournalViewTest, FiltersAndNewestFirst) {
    const QString a = QStringLiteral("/dev/ttyUSB0"), b = QStringLiteral("3");
    const QString rev = QStringLiteral("QVC100 rev 10");
    // Out of time order once: a second program appended entry 1 a little late.
    const std::vector<ChangeEntry> journal = {Entry(0, a, {}, "1"), Entry(10, a, rev, "3"),
                                              Entry(5, b, {}, "2"), Entry(20, a, rev, "4")};
    // An entry without a board is listed by its port alone, so the first port appears twice, with
    // and without the board. The two entries that share port and board give one name.
    EXPECT_EQ(JournalControllers(journal),
              (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB0 (QVC100 rev 10)", "3"}));
    struct Case {
        const char* name;
        JournalFilter filter;
        QStringList values;
    };
    // Values rise with time, so newest first reads 4, 3, 2, 1. The bounds fall exactly on entries:
    // 300 s is minute 5 (value 2) and 600 s is minute 10 (value 3). The span from minute 1 to 15
    // covers both, and the controller then leaves only 2.
    const Case cases[] = {
        {"all", {}, {"4", "3", "2", "1"}},
        {"one controller", {a + QStringLiteral(" (") + rev + u')', {}, {}}, {"4", "3"}},
        {"from, inclusive", {{}, kStart.addSecs(300), {}}, {"4", "3", "2"}},
        {"to, inclusive", {{}, {}, kStart.addSecs(600)}, {"3", "2", "1"}},
        {"span and controller", {b, kStart.addSecs(60), kStart.addSecs(900)}, {"2"}},
        {"nothing", {QStringLiteral("9"), {}, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Values(FilteredNewestFirst(journal, c.filter)), c.values);
    }
}

// A minimal CSV reader for the test: quoted fields with doubled quotes, CRLF lines.
std::vector<QStringList> ParseCsv(const QString& text) {
    // Starts with one empty row, so rows.back() is valid from the first character.
    std::vector<QStringList> rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Tested first, so that commas and line ends inside quotes stay part of the field.
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.back() << field, field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            rows.back() << field, field.clear();
            rows.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    // Each CRLF opens a new row, so the last one leaves an empty row behind. Text without a final
    // CRLF would lose its last entry here, and the row count would show it.
    rows.pop_back(); // after the last line end
    return rows;
}

TEST(ChangeJournalViewTest, CsvHasAHeaderAndOneLinePerEntry) {
    ChangeEntry odd = Entry(1, QStringLiteral("/dev/tty,odd"), QStringLiteral("a \"b\""), "-5");
    odd.meaning = QStringLiteral("=SUM(A1)");
    odd.oldValue = 7;
    const std::vector<ChangeEntry> entries = {Entry(0, QStringLiteral("3"), {}, "150"), odd};
    const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(ChangeJournalCsv(entries)));
    // Stops the test here on a wrong count, because the lines below index the rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList{"Time", "User", "Host", "Port", "Board", "Address", "Meaning",
                                    "Old value", "New value"}));
    EXPECT_EQ(rows[1][0], QStringLiteral("2026-03-01T08:00:00.000Z"));
    // An entry without an old value gives an empty field, not 0.
    EXPECT_EQ(rows[1][7], QString());
    EXPECT_EQ(rows[1][8], QStringLiteral("150"));
    EXPECT_EQ(rows[2][3], QStringLiteral("/dev/tty,odd"));
    EXPECT_EQ(rows[2][4], QStringLiteral("a \"b\""));
    EXPECT_EQ(rows[2][6], QStringLiteral("'=SUM(A1)")); // a spreadsheet must not run it
    EXPECT_EQ(rows[2][7], QStringLiteral("7"));
    // A negative number keeps its plain form, while the text starting with an equals sign gets an
    // apostrophe.
    EXPECT_EQ(rows[2][8], QStringLiteral("-5"));
}

} // namespace
} // namespace quarvelta::test
