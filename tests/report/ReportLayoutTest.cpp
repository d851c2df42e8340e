// Where the report puts things, on a recording printer with hand-checkable metrics (see
// RecordingPrinter.h): 8 x 10.5 inches printable, left margin 0.5.
#include "RecordingPrinter.h"
#include "ReportFixtures.h"
#include "report/modReport.h"

#include <array>
#include <gtest/gtest.h>
#include <map>

namespace quarvelta {
namespace {

using test::kDate;
using test::kTitle;
using test::MakeReport;
using test::PrintedText;
using test::RecordingPrinter;

// Prints the report onto a recording printer and compares the recorded texts and lines with
// positions worked out by hand. Print runs a configured modReport over a data set and returns the
// filled recorder, which the tests then search by text and page. Because the recorder's metrics
// are plain multiples of the font size, expected coordinates can be written as arithmetic. The
// tests cover placement, page breaks, repeated headers, out-of-range options and number
// formatting.
DataSet DemoData() {
    DataSet d = test::ReportTestData();
    d.Value[OnItem(0, 0)] = 7;
    d.Value[OnItem(0, 7)] = 123;
    return d;
}

// The report is taken by reference so that a test can switch sections or set a label range before
// printing. The recorder is returned without EndDoc having been called, which a later test relies
// on.
RecordingPrinter Print(modReport& r, const DataSet& d = DemoData()) {
    RecordingPrinter p;
    r.PrintReport(p, d, kTitle);
    return p;
}

// One expected text: x and y are its top left corner in inches within the printable area, size is
// in points.
struct Placed {
    const char* text;
    int page;
    double x, y, size;
    bool bold, underline;
};

TEST(ReportLayout, TextsSitWhereTheLayoutPutsThem) {
    // Line heights 10/60, 0.2 and 14/60; character widths 0.1, 0.12 and 0.14.
    const double h14 = 14.0 / 60;
    // 0.5 + 0.25 is where the section title starts, and two 14 point lines follow, giving about
    // 1.217.
    const double body = 0.5 + 0.25 + 2 * h14; // first line under a section title and empty line
    const double footerY = 10.5 - 10.0 / 60 - 0.1;
    // A heading such as " #1 " has four characters, 0.48 inch wide, and starts at 1.75, so its
    // centre is 1.75 + 0.24 = 1.99. Values are centred below it: " 7" is 0.24 wide and starts at
    // 1.87. Columns are 0.75 apart, so the eighth centre is 7.24 and " 123" starts at 7.0.
    const double centre1 = 0.12 * 4 / 2 + 1.75; // centre of the first label column
    // Numbers in the first two sections are right-aligned, so x is the right edge less the text
    // width: " 1234" ends at 5.5 and starts at 4.9, "1,234" ends at 4.0 and starts at 3.4. Labels
    // repeat every 0.6 inch, two rows and an empty line, which puts label 1 at body + 0.8.
    const Placed cases[] = {
        {"QUARVELTA Report: [demo.sdt]", 1, (8 - 0.12 * 28 - 0.5) / 2, 0.1, 12, true, false},
        {"Set-up Parameters", 1, 0.5, 0.75, 14, true, false},
        {"A. Ductor Parameters", 1, 0.75, body, 14, true, false},
        {"1. Maximum Cycle Duration (0.1 cans):", 1, 1.0, body + h14, 12, false, false},
        {" 1234", 1, 5.5 - 0.12 * 5, body + h14, 12, false, false},
        {"4. Color Gain (CG-100% per 2000cpm):", 1, 1.0, body + h14 + 0.6, 12, false, false},
        {" 100", 1, 5.5 - 0.12 * 4, body + h14 + 0.6, 12, false, false},
        {"5. Ductor Feedback Enable:", 1, 1.0, body + h14 + 0.8, 12, false, false},
        {" 1", 1, 1.25, body + h14 + 1.0, 12, false, false},
        {" 2", 1, 1.25 + 0.12 * 5, body + h14 + 1.0, 12, false, false},
        {"3/14/2024 2:05:07 PM", 1, 0.5, footerY, 10, false, false},
        {"Page 1", 1, 8 - 0.1 * 6 - 0.5, footerY, 10, false, false},
        {"Data Collection Counts", 2, 0.5, 0.75, 14, true, false},
        {"A. Ductor Cycling Counts", 2, 0.75, body, 14, true, false},
        {"( 1)", 2, 1.0, body + h14, 12, false, false},
        {"1,234", 2, 4.0 - 0.12 * 5, body + h14, 12, false, false},
        {"( 8)", 2, 1.0, body + h14 + 1.4, 12, false, false},
        {"Label Data - Pneumatic Ductor Color Control:", 3, 0.5, 0.75, 14, true, false},
        {"Label:", 3, 0.5, body, 12, true, true},
        {" #1 ", 3, 1.75, body, 12, true, true},
        {" #8 ", 3, 7.0, body, 12, true, true},
        {" 0 On Dur.:", 3, 0.5, body + 0.2, 12, false, false},
        {" 7", 3, centre1 - 0.12, body + 0.2, 12, false, false},
        {" 123", 3, centre1 + 7 * 0.75 - 0.24, body + 0.2, 12, false, false},
        {" 0 Cycle Dur.:", 3, 0.5, body + 0.4, 12, false, false},
        {" 200", 3, centre1 - 0.24, body + 0.4, 12, false, false},
        {" 1 On Dur.:", 3, 0.5, body + 0.8, 12, false, false},
    };
    modReport r = MakeReport();
    const RecordingPrinter p = Print(r);
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.text);
        // The page matters, since short texts such as " 1" can occur in several sections.
        const PrintedText* t = p.Find(QString::fromUtf8(c.text), c.page);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->x, c.x, 1e-9);
        EXPECT_NEAR(t->y, c.y, 1e-9);
        EXPECT_EQ(t->font,
                  (ReportFont{QStringLiteral("Times"), c.size, c.bold, false, c.underline}));
    }
}

// Mask 5 is binary 101, so bits 0 and 2 are set and ductors 1 and 3 show Y. The other sections are
// off because the loop below gathers texts by height without looking at the page.
TEST(ReportLayout, FeedbackMaskFiveEnablesDuctorsOneAndThree) {
    modReport r = MakeReport();
    r.gReportShift = r.gReportLabels = false;
    const RecordingPrinter p = Print(r);
    const PrintedText* first = p.Find(QStringLiteral(" 1"));
    ASSERT_NE(first, nullptr);
    QString line;
    // The row is printed in pieces, so it is put together again in printing order from the texts
    // at exactly the same y.
    for (const PrintedText& t : p.texts)
        if (t.y == first->y)
            line += t.text;
    EXPECT_EQ(line, QStringLiteral(" 1:Y  2:N  3:Y  4:N  5:N  6:N  7:N  8:N"));
}

TEST(ReportLayout, EveryPageHasTitleRulesDateAndPageNumber) {
    modReport r = MakeReport();
    const RecordingPrinter p = Print(r);
    // 14 labels fit on the label section's first page, 15 on each further one.
    ASSERT_EQ(p.LastPage(), 2 + 7);
    // The footer text starts 0.1 inch above its own line height from the bottom, at about 10.233,
    // and the rule lies 0.1 inch above that.
    const double footerRule = 10.5 - 10.0 / 60 - 0.2;
    for (int page = 1; page <= p.LastPage(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_NE(p.Find(QStringLiteral("QUARVELTA Report: [demo.sdt]"), page), nullptr);
        EXPECT_NE(p.Find(kDate, page), nullptr);
        EXPECT_NE(p.Find(QStringLiteral("Page %1").arg(page), page), nullptr);
        std::vector<std::array<double, 4>> rules;
        for (const auto& l : p.lines)
            if (l.page == page)
                rules.push_back({l.x1, l.y1, l.x2, l.y2});
        // Lines are recorded in the order drawn, so the rule under the title has to come first and
        // the footer rule second.
        ASSERT_EQ(rules.size(), 2u);
        EXPECT_EQ(rules[0], (std::array<double, 4>{0.5, 0.5, 7.5, 0.5}));
        EXPECT_NEAR(rules[1][1], footerRule, 1e-9);
        EXPECT_EQ(rules[1][1], rules[1][3]);
        EXPECT_EQ(rules[1][0], 0.5);
        EXPECT_EQ(rules[1][2], 7.5);
        // Nothing but the footer reaches down to the footer rule.
        for (const PrintedText& t : p.texts) {
            // Size 10 is used for the date and page number, which belong below the rule and are
            // left out here.
            if (t.page == page && t.font.size != 10) {
                EXPECT_LE(t.y + RecordingPrinter::Height(t.font.size), footerRule)
                    << t.text.toStdString();
            }
        }
    }
    EXPECT_FALSE(p.ended); // ending the job is the caller's
}

TEST(ReportLayout, LabelsBreakBetweenLabelsAndRepeatTheHeaders) {
    modReport r = MakeReport();
    r.gReportSetup = r.gReportShift = false;
    const RecordingPrinter p = Print(r);
    std::map<int, int> labelsPerPage;
    // Find compares whole texts, so " 1 On Dur.:" cannot be mistaken for the row of label 11.
    for (int n = 0; n < kLabelCount; ++n) {
        SCOPED_TRACE(n);
        const QString lead = modReport::LeadingBlank(n);
        const PrintedText* on = p.Find(lead + QStringLiteral(" On Dur.:"));
        const PrintedText* cycle = p.Find(lead + QStringLiteral(" Cycle Dur.:"));
        ASSERT_TRUE(on && cycle);
        EXPECT_EQ(on->page, cycle->page);
        ++labelsPerPage[on->page];
        if (n + 1 < kLabelCount) {
            const PrintedText* next = p.Find(modReport::LeadingBlank(n + 1) + " On Dur.:");
            // A label takes 0.6 inch, so on->y + 0.6 is where the next would start. On the first
            // page label 13 starts at 9.217, and 9.217 + 1.5 = 10.717 is past 10.5, so label 14
            // moves on; for label 12 the sum is 10.117 and label 13 still fits.
            ASSERT_NE(next, nullptr);
            // A label goes to the next page only when less than 0.9 inch would be left for it.
            EXPECT_EQ(next->page != on->page, on->y + 0.6 + 0.9 > 10.5);
        }
    }
    EXPECT_EQ(labelsPerPage.size(), 7u);
    for (const auto& [page, count] : labelsPerPage) {
        SCOPED_TRACE(page);
        // 14 + 5 * 15 + 11 makes the 100 labels. The first page holds one fewer because the
        // section title and its empty line take up space.
        EXPECT_EQ(count, page == 1 ? 14 : page == 7 ? 11 : 15);
        EXPECT_EQ(p.Find(QStringLiteral("QUARVELTA Report: [demo.sdt]"), page)->y, 0.1);
        const PrintedText* header = p.Find(QStringLiteral("Label:"), page);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->font.underline, true);
        // On continued pages the column header comes straight under the page header.
        EXPECT_NEAR(header->y, page == 1 ? 0.75 + 2 * 14.0 / 60 : 0.75, 1e-9);
    }
}

// The range -4 to 1 must come out as labels 0 and 1, with both rows printed even though the data
// set was never filled.
TEST(ReportLayout, OddInputsPrintWithoutReachingOutsideTheData) {
    modReport r = MakeReport();
    r.gReportSetup = r.gReportShift = false;
    r.gReportAllLabels = false;
    r.gReportLabelFrom = -4; // no dialog lets this through, but the options are public
    r.gReportLabelTo = 1;
    const DataSet empty; // e.g. a data set read from a truncated file
    const RecordingPrinter p = Print(r, empty);
    EXPECT_NE(p.Find(QStringLiteral(" 0 On Dur.:")), nullptr);
    EXPECT_NE(p.Find(QStringLiteral(" 1 Cycle Dur.:")), nullptr);
    EXPECT_EQ(p.Find(QStringLiteral(" 2 On Dur.:")), nullptr);
    EXPECT_EQ(p.Find(QStringLiteral("-1 On Dur.:")), nullptr);

    // With no section chosen not even a page header or rule may be drawn.
    modReport none = MakeReport();
    none.gReportSetup = none.gReportShift = none.gReportLabels = false;
    const RecordingPrinter blank = Print(none);
    EXPECT_TRUE(blank.texts.empty());
    EXPECT_TRUE(blank.lines.empty());
}

// LeadingBlank puts one blank where a minus sign would stand and does not pad to a width. Grouped
// follows the locale set on the report, as the German separators show.
TEST(ReportLayout, NumberTexts) {
    const modReport r = MakeReport();
    EXPECT_EQ(modReport::LeadingBlank(500), QStringLiteral(" 500"));
    EXPECT_EQ(modReport::LeadingBlank(0), QStringLiteral(" 0"));
    EXPECT_EQ(modReport::LeadingBlank(-5), QStringLiteral("-5"));
    EXPECT_EQ(r.Grouped(1234), QStringLiteral("1,234"));
    EXPECT_EQ(r.Grouped(-2147483647), QStringLiteral("-2,147,483,647"));
    modReport german;
    german.SetLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.Grouped(1234567), QStringLiteral("1.234.567"));
}

} // namespace
} // namespace quarvelta
