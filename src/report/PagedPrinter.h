#pragma once
// The report printer over any Qt paged device: a QPrinter for a real printer (the caller sets
// the copies on it), a QPdfWriter for a PDF file. The painter's origin is the top left corner of
// the device's printable area, so inches map to device pixels by the device's resolution alone.
#include "report/ReportPrinter.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <functional>
#include <optional>

class QPagedPaintDevice;

namespace quarvelta {

class PagedPrinter : public ReportPrinter {
public:
    explicit PagedPrinter(QPagedPaintDevice& device);
    ~PagedPrinter() override;

    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;
    void Line(double x1, double y1, double x2, double y2) override;
    double ScaleWidth() const override;
    double ScaleHeight() const override;
    void EndDoc() override;

    // Whether anything was printed (a device with nothing printed writes no document).
    bool Printed() const { return mBegun; }
    // Whether the device refused the job: it could not be opened, refused a new page or could
    // not finish the document.
    bool Failed() const { return mFailed; }
    // The Qt font the report font resolves to ("Times" becomes the nearest serif face).
    static QFont ToQFont(const ReportFont& f);

protected:
    void DrawText(double x, double y, const QString& text) override;
    void FontChanged(const ReportFont& f) override;
    void PageStarted() override;

private:
    // Starts the painter, or the pending page, before the first mark on a page.
    bool Ink();

    QPagedPaintDevice& mDevice;
    QPainter mPainter;
    QFont mQFont;
    double mDpiX;
    double mDpiY;
    bool mBegun = false;
    bool mEnded = false;
    bool mPagePending = false;
    bool mFailed = false;
};

struct PdfPageSetup {
    QPageSize pageSize = QPageSize(QPageSize::Letter);
    double marginInches = 0.25; // on every side, about what a real printer cannot reach
    // A printer's own layout, in place of the two above.
    std::optional<QPageLayout> printerLayout;

    QPageLayout Layout() const;
};

// Prints through print() into a PDF file, written atomically: on any failure the file is not
// created (or an older one is left as it was) and error gets the reason. A run that printed
// nothing fails too, since it would leave no document.
bool WriteReportPdf(const QString& path, const std::function<void(ReportPrinter&)>& print,
                    const PdfPageSetup& setup = {}, const QString& documentTitle = {},
                    QString* error = nullptr);

} // namespace quarvelta
