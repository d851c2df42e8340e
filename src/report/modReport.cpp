/*
 * Prints a data set as a paged report and supplies the layout helpers its sections share.
 * PrintReport stores the printer, data and title in members, then runs the selected sections in a
 * fixed order. A section opens its page with PrintPageHeader, places text through the PrintAt
 * family and closes with FinishPage, which leaves the printer at the top of a fresh page for the
 * next section. The section and layout helpers use the stored pointers, so they may run only
 * inside PrintReport.
 */
#include "report/modReport.h"

#include "data/modUtility.h"

#include <algorithm>

namespace quarvelta {

namespace {

// The type styles; all in Times, none italic. Title and footer have no number of their own.
constexpr int kStyleTitle = -1;
constexpr int kStyleFooter = -2;

struct Style {
    int number;
    double size;
    bool bold;
    bool underline;
};
constexpr Style kStyles[] = {
    {kStyleTitle, 12, true, false},   // page title
    {kStyleFooter, 10, false, false}, // date and page number
    {1, 12, false, false},            // item lines and label rows
    {2, 14, true, false},             // sub-headings
    {3, 12, true, true},              // label column header
    {4, 14, false, false},            // (not used)
    {5, 14, true, false},             // section titles
};

} // namespace

modReport::modReport() : mLocale(QLocale::system()), mNow(GeneralDateNow) {}

void modReport::SetReportDefaults() {
    gReportSetup = true;
    gReportShift = true;
    gReportLabels = true;
    gReportAllLabels = true;
    gReportLabelFrom = 0;
    gReportLabelTo = 99;
}

QString modReport::LeadingBlank(qint64 v) {
    return v < 0 ? QString::number(v) : u' ' + QString::number(v);
}

// Works on a copy of the locale and clears just the flag that suppresses separators, so 1234567
// becomes 1,234,567 in a US English locale.
QString modReport::Grouped(qint64 v) const {
    QLocale l = mLocale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(v);
}

QString modReport::PageTitle(const QString& title) {
    return QStringLiteral("QUARVELTA Report: ") + title;
}

// Bounds of 5 and 450 give 5 to 99; bounds of 120 and 450 give 120 to 99, which is an empty range.
std::pair<int, int> modReport::LabelRange() const {
    if (gReportAllLabels)
        return {0, kLabelCount - 1};
    // A first label below 0 would reach outside the label table: the range starts at label 0.
    return {std::max<int>(gReportLabelFrom, 0), std::min<int>(gReportLabelTo, kLabelCount - 1)};
}

int32_t modReport::Item(int i) const {
    return i >= 0 && std::size_t(i) < mData->Value.size() ? mData->Value[std::size_t(i)] : 0;
}

// The page number is not reset here, so a further copy in the same job needs RestartPageNumbers on
// the printer first.
void modReport::PrintReport(ReportPrinter& printer, const DataSet& data, const QString& title) {
    mPrinter = &printer;
    mData = &data;
    mReportTitle = title;
    mLeftMargin = kLeftMargin;
    printer.SetScaleInches();
    if (gReportSetup)
        PrintSetupSection();
    if (gReportShift)
        PrintCountsSection();
    if (gReportLabels)
        PrintLabelSection();
    mPrinter = nullptr;
    mData = nullptr;
}

// Must run before any width or height is measured, since the printer measures in its current font.
void modReport::SetReportFont(int style) {
    const auto* s = std::find_if(std::begin(kStyles), std::end(kStyles),
                                 [style](const Style& x) { return x.number == style; });
    if (s == std::end(kStyles))
        return; // an unknown style leaves the font as it is
    ReportFont f;
    f.name = QStringLiteral("Times");
    f.size = s->size;
    f.bold = s->bold;
    f.italic = false;
    f.underline = s->underline;
    mPrinter->SetFont(f);
}

void modReport::PrintAt(double x, const QString& text, bool endLine) {
    mPrinter->SetCurrentX(x);
    mPrinter->Print(text, endLine);
}

// The width is taken off first because Print places text by its left edge.
void modReport::PrintEndingAt(double x, const QString& text) {
    PrintAt(x - mPrinter->TextWidth(text), text, false);
}

void modReport::PrintCentredOn(double x, const QString& text) {
    PrintAt(x - mPrinter->TextWidth(text) / 2, text, false);
}

void modReport::PrintPageHeader() {
    ReportPrinter& p = *mPrinter;
    const double W = p.ScaleWidth();
    const double L = mLeftMargin;
    SetReportFont(kStyleTitle);
    const QString t = PageTitle(mReportTitle);
    p.SetCurrentY(0.1);
    PrintAt((W - p.TextWidth(t) - L) / 2, t, true);
    // One more text height below the title's line leaves an empty line above the rule.
    mPrintY = p.CurrentY() + p.TextHeight(t);
    mPrintX = W - L;
    p.Line(L, mPrintY, mPrintX, mPrintY);
    p.SetCurrentX(L);
    p.SetCurrentY(mPrintY + 0.25);
}

// Works upwards from the bottom edge: with a height of 10.5 and a text height of 0.15, the footer
// text starts at 10.25 and the rule lies at 10.15. The page number is read before NewPage raises
// it.
void modReport::FinishPage() {
    ReportPrinter& p = *mPrinter;
    const double W = p.ScaleWidth();
    const double H = p.ScaleHeight();
    const double L = mLeftMargin;
    SetReportFont(kStyleFooter);
    const QString page = QStringLiteral("Page ") + QString::number(p.Page());
    const QString date = mNow();
    mPrintY = H - p.TextHeight(QStringLiteral("I")) - 0.1;
    p.SetCurrentY(mPrintY);
    PrintAt(L, date, false);
    PrintAt(W - p.TextWidth(page) - L, page, true);
    mPrintX = W - L;
    mPrintY = mPrintY - 0.1;
    p.Line(L, mPrintY, mPrintX, mPrintY);
    p.NewPage();
}

void modReport::CheckPageSpace(bool forceNewPage, int lines) {
    ReportPrinter& p = *mPrinter;
    if (forceNewPage)
        FinishPage();
    // With 0 lines on a 10.5 inch page, the page is finished once the position is below 9.6.
    if (p.ScaleHeight() - lines * p.TextHeight(QStringLiteral("I")) < p.CurrentY() + 0.9)
        FinishPage();
    // NewPage leaves the position at exactly 0 and the header moves it down, so a page already
    // begun gets no second header.
    if (p.CurrentY() == 0)
        PrintPageHeader();
}

} // namespace quarvelta
