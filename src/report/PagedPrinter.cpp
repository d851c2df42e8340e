#include "report/PagedPrinter.h"

#include "link/SafeFiles.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QSaveFile>

namespace quarvelta {

PagedPrinter::PagedPrinter(QPagedPaintDevice& device)
    : mDevice(device), mDpiX(device.logicalDpiX()), mDpiY(device.logicalDpiY()) {
    mQFont = ToQFont(Font());
}

PagedPrinter::~PagedPrinter() {
    EndDoc();
}

QFont PagedPrinter::ToQFont(const ReportFont& f) {
    QFont q(f.name);
    // Few systems have a face named Times. Its metric-compatible stand-ins come first (the
    // font system's own choice for a missing family is often a much wider serif face), then
    // any serif face; the metrics below are always those of the face actually used.
    if (f.name.compare(QStringLiteral("Times"), Qt::CaseInsensitive) == 0)
        q.setFamilies({f.name, QStringLiteral("Times New Roman"),
                       QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                       QStringLiteral("Nimbus Roman")});
    q.setStyleHint(QFont::Serif, QFont::PreferOutline);
    q.setPointSizeF(f.size);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setKerning(false); // a text's width must not depend on how it is cut into pieces
    return q;
}

void PagedPrinter::FontChanged(const ReportFont& f) {
    mQFont = ToQFont(f);
    if (mBegun && !mEnded)
        mPainter.setFont(mQFont);
}

double PagedPrinter::TextWidth(const QString& text) const {
    return QFontMetricsF(mQFont, &mDevice).horizontalAdvance(text) / mDpiX;
}

double PagedPrinter::TextHeight(const QString&) const {
    return QFontMetricsF(mQFont, &mDevice).lineSpacing() / mDpiY;
}

double PagedPrinter::ScaleWidth() const {
    return mDevice.width() / mDpiX;
}
double PagedPrinter::ScaleHeight() const {
    return mDevice.height() / mDpiY;
}

bool PagedPrinter::Ink() {
    if (mEnded)
        return false;
    if (!mBegun) {
        if (!mPainter.begin(&mDevice)) {
            mEnded = true; // nothing more can be printed
            mFailed = true;
            return false;
        }
        mBegun = true;
        mPainter.setFont(mQFont);
        mPainter.setPen(QPen(Qt::black, 0.01 * mDpiX));
    }
    if (mPagePending) {
        mPagePending = false;
        if (!mDevice.newPage())
            mFailed = true;
    }
    return true;
}

void PagedPrinter::PageStarted() {
    // The new page is only started at its first mark, so that ending the document right after a
    // page break leaves no blank page behind.
    if (mBegun)
        mPagePending = true;
}

void PagedPrinter::DrawText(double x, double y, const QString& text) {
    if (!Ink())
        return;
    const QFontMetricsF fm(mQFont, &mDevice);
    mPainter.drawText(QPointF(x * mDpiX, y * mDpiY + fm.ascent()), text);
}

void PagedPrinter::Line(double x1, double y1, double x2, double y2) {
    if (!Ink())
        return;
    mPainter.drawLine(QPointF(x1 * mDpiX, y1 * mDpiY), QPointF(x2 * mDpiX, y2 * mDpiY));
}

void PagedPrinter::EndDoc() {
    if (mBegun && !mEnded && !mPainter.end())
        mFailed = true;
    mEnded = true;
}

QPageLayout PdfPageSetup::Layout() const {
    if (printerLayout)
        return *printerLayout;
    return QPageLayout(pageSize, QPageLayout::Portrait,
                       QMarginsF(marginInches, marginInches, marginInches, marginInches),
                       QPageLayout::Inch);
}

bool WriteReportPdf(const QString& path, const std::function<void(ReportPrinter&)>& print,
                    const PdfPageSetup& setup, const QString& documentTitle, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (const std::optional<QString> problem = WriteTargetProblem(path))
        return fail(*problem);
    // Rendered in memory first: the file itself is then written in one atomic step.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(setup.Layout());
        writer.setTitle(documentTitle);
        writer.setCreator(QStringLiteral("QUARVELTA"));
        PagedPrinter printer(writer);
        print(printer);
        printer.EndDoc();
        if (!printer.Printed())
            return fail(QStringLiteral("Nothing was printed."));
    }
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(bytes) == bytes.size() &&
        f.commit())
        return true;
    const QString why = f.errorString();
    f.cancelWriting();
    return fail(why);
}

} // namespace quarvelta
