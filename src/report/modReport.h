#pragma once
// The printed report of a data set: up to three sections (set-up parameters, shift counts,
// label colour data), laid out in inches on any ReportPrinter. The report options live here for
// the whole run; the report dialog changes them, start-up sets their defaults.
#include "data/DataSet.h"
#include "report/ReportPrinter.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

namespace quarvelta {

class modReport {
public:
    modReport();

    // The report options and their defaults.
    bool gReportSetup = true;     // the "Set-up Parameters" section
    bool gReportShift = true;     // the "Data Collection Counts" section
    bool gReportLabels = true;    // the "Label Data" section
    bool gReportAllLabels = true; // labels 0 to 99; when false, gReportLabelFrom..gReportLabelTo
    int16_t gReportLabelFrom = 0;
    int16_t gReportLabelTo = 99;
    void SetReportDefaults();

    // Prints the selected sections of data; title is the main window's file caption
    // ("[unnamed]" or "[" + file name + "]"). The caller ends the print job afterwards.
    void PrintReport(ReportPrinter& printer, const DataSet& data, const QString& title);

    // The title of every page, also the document's title (PDF title, print job name).
    static QString PageTitle(const QString& title);

    // The labels the label section covers, as [first, last]; first > last when none.
    std::pair<int, int> LabelRange() const;

    // The locale of the digit grouping, and the date and time text of the page footers
    // (the system's; tests fix both).
    void SetLocale(const QLocale& l) { mLocale = l; }
    void SetNow(std::function<QString()> now) { mNow = std::move(now); }

    // Number texts: a blank before a number that is not negative; the digit-grouped form.
    static QString LeadingBlank(qint64 v);
    QString Grouped(qint64 v) const;

    static constexpr double kLeftMargin = 0.5;

private:
    void PrintPageHeader();
    void FinishPage();
    void CheckPageSpace(bool forceNewPage, int lines);
    void SetReportFont(int style);
    void PrintSetupSection();
    void PrintCountsSection();
    void PrintLabelSection();
    void PrintLabelColumnHeader();

    // Prints text so that it ends at x (right-aligned), or is centred on x; no line end.
    void PrintEndingAt(double x, const QString& text);
    void PrintCentredOn(double x, const QString& text);
    void PrintAt(double x, const QString& text, bool endLine);
    // Item i of the data set; 0 for an item the data set does not hold.
    int32_t Item(int i) const;

    QLocale mLocale;
    std::function<QString()> mNow;

    // Working values of one run.
    ReportPrinter* mPrinter = nullptr;
    const DataSet* mData = nullptr;
    QString mReportTitle;
    double mLeftMargin = kLeftMargin;
    double mPrintX = 0;
    double mPrintY = 0;
};

} // namespace quarvelta
