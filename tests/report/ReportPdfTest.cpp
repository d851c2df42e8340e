// The report end to end: printed into PDF files through the Qt printer and read back as text.
#include "PdfReadBack.h"
#include "ReportFixtures.h"
#include "report/PagedPrinter.h"
#include "report/modReport.h"
#include "support/SpecialFiles.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quarvelta {
namespace {

using namespace test;

// Prints reports into real PDF files and reads them back with poppler's tools, so that pagination,
// fonts and number formats are checked in the finished document. A full report is written once for
// the ReportPdf suite and its page texts are shared by those tests. The remaining tests write
// their own files for label ranges, for a QPrinter as the target and for destinations that must be
// refused.
DataSet DemoData() {
    DataSet d = test::ReportTestData();
    for (int n = 0; n < kLabelCount; ++n)
        for (int k = 0; k < kDuctorCount; ++k) {
            // ON values stay within 20 to 179 and cycle values within 250 to 490, so a cycle is
            // longer than its ON time. They vary by label and ductor, which makes a swapped row or
            // column visible.
            d.Value[OnItem(n, k)] = 20 + (n * 37 + k * 11) % 160;
            d.Value[CycleItem(n, k)] = 250 + (n * 13 + k * 29) % 25 * 10;
        }
    return d;
}

// A failed write is reported but does not stop the caller, which still gets the path; reading back
// a file that is not there then gives no pages.
QString WritePdf(modReport& r, const QString& name, const QTemporaryDir& dir) {
    const QString path = dir.filePath(name);
    QString error;
    const DataSet data = DemoData();
    EXPECT_TRUE(WriteReportPdf(
        path, [&](ReportPrinter& p) { r.PrintReport(p, data, kTitle); }, {}, kTitle, &error))
        << error.toStdString();
    return path;
}

// The layout mode of pdftotext fills gaps with varying numbers of blanks, so rows are compared
// with all white space removed.
QString Squeezed(QString s) {
    return s.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// Written and read back once for the whole suite, because each page read starts another process.
// The tests must treat the shared pages as read-only.
class ReportPdf : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = new QTemporaryDir;
        modReport r = MakeReport();
        sFull = WritePdf(r, QStringLiteral("full.pdf"), *sDir);
        sPages = PdfPages(sFull);
    }
    // The folder is held by pointer so that it is removed here, at the end of the suite, and not
    // during static destruction.
    static void TearDownTestSuite() { delete sDir; }

    static inline QTemporaryDir* sDir = nullptr;
    static inline QString sFull;
    static inline QStringList sPages;
};

TEST_F(ReportPdf, EverySectionStartsAPageAndEveryPageHasTitleDateAndNumber) {
    // Four pages mean that the labels run over at least two, which the checks on continued pages
    // need. It also stops the test early if nothing could be read back.
    ASSERT_GE(sPages.size(), 4);
    const QStringList headings = {QStringLiteral("Set-up Parameters"),
                                  QStringLiteral("Data Collection Counts"),
                                  QStringLiteral("Label Data - Pneumatic Ductor Color Control:")};
    for (int i = 0; i < sPages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString& page = sPages[i];
        EXPECT_TRUE(page.contains(QStringLiteral("QUARVELTA Report: [demo.sdt]")));
        EXPECT_TRUE(page.contains(kDate));
        // Without the multiline option the pattern has to match at the end of the page's text, so
        // the number must be the last thing printed and "Page 1" does not match page 10.
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Page %1\\s*$").arg(i + 1))));
        for (int h = 0; h < headings.size(); ++h) {
            // Heading h may appear on page h + 1 alone, so the label heading must not be repeated
            // on continued pages.
            EXPECT_EQ(page.contains(headings[h]), i == h) << headings[h].toStdString();
        }
        // The rule under the title and the one over the footer, each across the 7 inches
        // between the margins of the 8 inch wide printable area of a Letter page.
        const QList<double> rules = PdfRuleRows(sFull, i + 1, 6.9);
        ASSERT_EQ(rules.size(), 2);
        // Rows are measured from the edge of the paper, not of the printable area. A rule 0.5 inch
        // down the printable area therefore lies near 0.75 with a margin of 0.25.
        EXPECT_GT(rules[0], 0.5);
        EXPECT_LT(rules[0], 1.0);
        EXPECT_GT(rules[1], 10.0);
        EXPECT_LT(rules[1], 10.75);
    }
    // "Times" comes out as the metric-compatible serif face, embedded in the file.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {sFull});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif-Bold"))) << fonts.toStdString();
    // The white space after the name keeps the bold face from satisfying the check for the regular
    // one.
    EXPECT_TRUE(
        fonts.contains(QRegularExpression(QStringLiteral("LiberationSerif(-Regular)?\\s"))));
}

// The maximum cycle and the first shift count are both 1234, so any difference in the printed text
// comes from the formatting of the section.
TEST_F(ReportPdf, CountsAreGroupedSetUpValuesAndFeedbackAreNot) {
    ASSERT_GE(sPages.size(), 2);
    const QRegularExpression setupLine(
        QStringLiteral("Maximum Cycle Duration \\(0\\.1 cans\\):\\s+1234\\s*$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(sPages[0].contains(setupLine)) << sPages[0].toStdString();
    EXPECT_FALSE(sPages[0].contains(QStringLiteral("1,234")));
    EXPECT_TRUE(Squeezed(sPages[0]).contains(QStringLiteral("1:Y2:N3:Y4:N5:N6:N7:N8:N")));
    EXPECT_TRUE(sPages[1].contains(QRegularExpression(QStringLiteral("\\( 1\\)\\s+1,234\\s*$"),
                                                      QRegularExpression::MultilineOption)))
        << sPages[1].toStdString();
}

TEST_F(ReportPdf, BothRowsOfALabelShareAPageAndEachPageRepeatsTheHeaders) {
    QList<int> all;
    int labelPages = 0;
    // Pages 1 and 2 hold the set-up and the counts, so labels start at index 2.
    for (int i = 2; i < sPages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QList<int> on = LabelRows(sPages[i]);
        EXPECT_EQ(on, LabelRows(sPages[i], QStringLiteral("Cycle")));
        EXPECT_TRUE(Squeezed(sPages[i]).contains(QStringLiteral("Label:#1#2#3#4#5#6#7#8")));
        all += on;
        labelPages += on.isEmpty() ? 0 : 1;
    }
    EXPECT_GE(labelPages, 2);
    QList<int> expected;
    for (int n = 0; n < kLabelCount; ++n)
        expected << n;
    // Comparing the joined lists shows that no label is lost, doubled or out of order across the
    // page breaks.
    EXPECT_EQ(all, expected);
    // The values of one row, as printed: label 1's ON durations.
    const QRegularExpression row(QStringLiteral("^\\s*1 On Dur\\.:(.*)$"),
                                 QRegularExpression::MultilineOption);
    // For label 1 the values are 20 + (37 + k * 11) % 160, that is 57, 68, 79, 90, 101, 112, 123
    // and 134, run together once the blanks are gone.
    EXPECT_EQ(Squeezed(row.match(sPages[2]).captured(1)), QStringLiteral("57687990101112123134"));
}

struct RangeCase {
    int from, to;
    QList<int> labels;
};

// A range reaching past label 99 is cut to the labels that exist. One lying wholly beyond them,
// such as 120 to 450, still gives a page with the heading and column header but no rows.
TEST(ReportPdfRanges, LabelRangesPrintTheLabelsThatExist) {
    const RangeCase cases[] = {
        {5, 7, {5, 6, 7}}, {90, 450, {90, 91, 92, 93, 94, 95, 96, 97, 98, 99}}, {120, 450, {}}};
    QTemporaryDir dir;
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.from);
        modReport r = MakeReport();
        r.gReportSetup = r.gReportShift = false;
        r.gReportAllLabels = false;
        r.gReportLabelFrom = int16_t(c.from);
        r.gReportLabelTo = int16_t(c.to);
        const QStringList pages = PdfPages(WritePdf(r, QStringLiteral("range.pdf"), dir));
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(
            pages[0].contains(QStringLiteral("Label Data - Pneumatic Ductor Color Control:")));
        EXPECT_TRUE(Squeezed(pages[0]).contains(QStringLiteral("Label:#1#2#3#4#5#6#7#8")));
        EXPECT_EQ(LabelRows(pages[0]), c.labels);
        EXPECT_EQ(LabelRows(pages[0], QStringLiteral("Cycle")), c.labels);
    }
}

// Uses the page size and margins of the PDF route, since the two texts can only agree if both
// layouts have the same space. One section keeps the report to the single page compared.
TEST(ReportPdfPrinters, AQPrinterPrintsTheSameReport) {
    QTemporaryDir dir;
    modReport r = MakeReport();
    r.gReportSetup = r.gReportLabels = false;
    const QString viaWriter = WritePdf(r, QStringLiteral("writer.pdf"), dir);

    const QString viaPrinter = dir.filePath(QStringLiteral("printer.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(viaPrinter);
    const PdfPageSetup setup;
    printer.setPageLayout(QPageLayout(setup.pageSize, QPageLayout::Portrait,
                                      QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch));
    {
        PagedPrinter p(printer);
        r.PrintReport(p, DemoData(), kTitle);
        // PrintReport leaves the job open, so it has to be ended here before the file is read.
        p.EndDoc();
    }
    const QString text = PdfPageText(viaPrinter, 1);
    // Two unreadable files would give equal empty texts, so the content is checked before the
    // comparison.
    EXPECT_TRUE(text.contains(QStringLiteral("Data Collection Counts")));
    EXPECT_EQ(text, PdfPageText(viaWriter, 1));
}

TEST(ReportPdfFiles, NothingPrintedOrNoPlaceToWriteFailsAndLeavesNoFile) {
    QTemporaryDir dir;
    QString error;
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    EXPECT_FALSE(WriteReportPdf(
        empty, [](ReportPrinter&) {}, {}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(empty));

    // Cleared so that the message from the first failure cannot satisfy the second check.
    error.clear();
    const QString nowhere = dir.filePath(QStringLiteral("missing/folder/report.pdf"));
    modReport r = MakeReport();
    const DataSet data = DemoData();
    EXPECT_FALSE(WriteReportPdf(
        nowhere, [&](ReportPrinter& p) { r.PrintReport(p, data, kTitle); }, {}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

// A report saved "into" a link to a device would replace the device with the PDF.
TEST(ReportPdfFiles, ADeviceIsNotWrittenOver) {
    QTemporaryDir dir;
    QV_CHAR_DEVICE_OR_SKIP(device, dir.filePath(QStringLiteral("null")));
    const QString link = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(QFile::link(device, link));
    modReport r = MakeReport();
    const DataSet data = DemoData();
    QString error;
    EXPECT_FALSE(WriteReportPdf(
        link, [&](ReportPrinter& p) { r.PrintReport(p, data, kTitle); }, {}, {}, &error));
    // The message has to name the path the user chose, not the device the link leads to.
    EXPECT_TRUE(error.contains(link + QStringLiteral(" is a character device")))
        << error.toStdString();
    // Both nodes must survive: the device still a device, and the link still a link and not
    // replaced by a regular file.
    EXPECT_EQ(NodeKind(device), mode_t(S_IFCHR));
    EXPECT_EQ(NodeKind(link), mode_t(S_IFLNK));
}

} // namespace
} // namespace quarvelta
