// The three sections of the report and the label section's column header.
#include "report/modReport.h"

namespace quarvelta {

namespace {

constexpr const char* kSetupCaptions[] = {
    "1. Maximum Cycle Duration (0.1 cans):",
    "2. Maximum ON Duration (0.1 cans):",
    "3. Response Time Compensation (msec):",
    "4. Color Gain (CG-100% per 2000cpm):",
};

// Where the set-up values and the shift counts end, and where the label columns start.
constexpr double kSetupValueRight = 5.5;
// Both right edges are measured from the left of the printable area, unlike the column offset
// below, which is added to the margin.
constexpr double kCountRight = 4.0;
constexpr double kFirstColumnOffset = 0.25 + 1.0; // from the left margin
constexpr double kColumnStep = 0.75;
// A label needs its two rows and an empty line; below this much room it goes to the next page.
constexpr double kLabelRoom = 0.9;

} // namespace

// Each caption leaves its line open, the value is set right-aligned on it, and PrintLine then ends
// it. FinishPage comes last because it moves the printer on to a new page.
void modReport::PrintSetupSection() {
    ReportPrinter& p = *mPrinter;
    const double L = mLeftMargin;
    PrintPageHeader();
    SetReportFont(5);
    p.Print(QStringLiteral("Set-up Parameters"), true);
    p.PrintLine();
    SetReportFont(2);
    PrintAt(L + 0.25, QStringLiteral("A. Ductor Parameters"), true);
    SetReportFont(1);
    for (int i = 0; i < 4; ++i) {
        PrintAt(L + 0.5, QString::fromLatin1(kSetupCaptions[i]), false);
        PrintEndingAt(kSetupValueRight, LeadingBlank(Item(kFirstSetupItem + i)));
        p.PrintLine();
    }
    PrintAt(L + 0.5, QStringLiteral("5. Ductor Feedback Enable:"), true);
    // Bit d - 1 belongs to ductor d: a mask of 5 prints Y for ductors 1 and 3 and N for the
    // others.
    const int32_t mask = Item(kItemFeedbackMask);
    p.SetCurrentX(L + 0.75);
    for (int d = 1; d <= kDuctorCount; ++d) {
        p.Print(LeadingBlank(d), false);
        p.Print(QStringLiteral(":"), false);
        const bool last = d == kDuctorCount;
        p.Print((mask >> (d - 1)) & 1 ? QStringLiteral("Y") : QStringLiteral("N"), last);
        if (!last)
            p.PrintBlanks(1);
    }
    p.PrintLine();
    FinishPage();
}

void modReport::PrintCountsSection() {
    ReportPrinter& p = *mPrinter;
    const double L = mLeftMargin;
    PrintPageHeader();
    SetReportFont(5);
    p.Print(QStringLiteral("Data Collection Counts"), true);
    p.PrintLine();
    SetReportFont(2);
    PrintAt(L + 0.25, QStringLiteral("A. Ductor Cycling Counts"), true);
    SetReportFont(1);
    for (int d = 1; d <= kDuctorCount; ++d) {
        PrintAt(L + 0.5, u'(' + LeadingBlank(d) + u')', false);
        // ShiftItem is given an index from 0, while the printed ductor number counts from 1.
        PrintEndingAt(kCountRight, Grouped(Item(ShiftItem(d - 1))));
        p.PrintLine();
    }
    p.PrintLine();
    FinishPage();
}

// Leaves the bold underlined font set, so the caller must choose the row font again before
// printing values.
void modReport::PrintLabelColumnHeader() {
    const double L = mLeftMargin;
    SetReportFont(3);
    mPrintX = L;
    PrintAt(L, QStringLiteral("Label:"), false);
    mPrintX = L + kFirstColumnOffset;
    for (int c = 1; c <= kDuctorCount; ++c) {
        PrintAt(mPrintX, QStringLiteral(" #%1 ").arg(c), c == kDuctorCount);
        mPrintX += kColumnStep;
    }
}

void modReport::PrintLabelSection() {
    ReportPrinter& p = *mPrinter;
    const double L = mLeftMargin;
    PrintPageHeader();
    SetReportFont(5);
    p.Print(QStringLiteral("Label Data - Pneumatic Ductor Color Control:"), true);
    p.PrintLine();
    PrintLabelColumnHeader();
    // An empty range (first above last) skips the loop but still yields a page with title, column
    // header and footer.
    const auto [first, last] = LabelRange();
    for (int n = first; n <= last; ++n) {
        if (p.CurrentY() + kLabelRoom > p.ScaleHeight()) {
            // With 0 lines CheckPageSpace repeats the test just passed, so it finishes this page
            // and prints the next page's header; only the column header is left to add.
            CheckPageSpace(false, 0);
            PrintLabelColumnHeader();
        }
        SetReportFont(1);
        for (int j = 0; j < 16; ++j) {
            if (j == 0 || j == 8) {
                mPrintX = L;
                PrintAt(L,
                        LeadingBlank(n) +
                            (j == 0 ? QStringLiteral(" On Dur.:") : QStringLiteral(" Cycle Dur.:")),
                        false);
                // Column headers start at their left edge but values are centred, so half a
                // header's width is added to reach about the middle of " #1 ".
                mPrintX = p.TextWidth(QStringLiteral(" #1 ")) / 2 + L + kFirstColumnOffset;
            }
            // Each label owns 16 consecutive items, on durations first: label 2's first cycle
            // duration is at offset 16 * 2 + 8 = 40.
            PrintCentredOn(mPrintX, LeadingBlank(Item(kFirstLabelItem + 16 * n + j)));
            if (j == 7 || j == 15)
                p.PrintLine();
            // The second line end after the cycle row leaves the empty line between labels.
            if (j == 15)
                p.PrintLine();
            mPrintX += kColumnStep;
        }
    }
    FinishPage();
}

} // namespace quarvelta
