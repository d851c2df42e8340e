#pragma once
// The printer as the report sees it: positions, widths and heights in inches from the top left
// corner of the printable area, a current print position that printed text moves on, a font
// given by name, size and style, straight lines, pages.
//
// The base class owns the print position and the page number, so that every implementation
// (the paged Qt device, the recording printer of the tests) moves the position in exactly the
// same way; implementations supply the drawing and the measuring.
#include <QString>

namespace quarvelta {

struct ReportFont {
    QString name = QStringLiteral("Times");
    double size = 12; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ReportFont&) const = default;
};

class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;

    // The report works in inches only; setting the scale puts the position at the top left.
    void SetScaleInches() {
        mX = 0;
        mY = 0;
    }

    void SetFont(const ReportFont& f) {
        mFont = f;
        FontChanged(mFont);
    }
    const ReportFont& Font() const { return mFont; }

    double CurrentX() const { return mX; }
    double CurrentY() const { return mY; }
    void SetCurrentX(double x) { mX = x; }
    void SetCurrentY(double y) { mY = y; }

    // Prints text with its top left corner at the current position. Without a line end the
    // position moves right by the text's width; with one it moves to the left edge of the next
    // line (one text height down). An empty text with a line end is an empty line.
    void Print(const QString& text, bool endLine) {
        if (!text.isEmpty())
            DrawText(mX, mY, text);
        if (endLine) {
            mX = 0;
            mY += TextHeight(text.isEmpty() ? QStringLiteral("I") : text);
        } else {
            mX += TextWidth(text);
        }
    }
    void PrintLine() { Print(QString(), true); }
    // A run of n blanks, without ending the line.
    void PrintBlanks(int n) { Print(QString(n, u' '), false); }

    // Measured in the current font, in inches.
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text) const = 0;

    virtual void Line(double x1, double y1, double x2, double y2) = 0;

    // The printable area, in inches.
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;

    // Pages count from 1; a new page puts the position at the top left of the next page.
    int Page() const { return mPage; }
    void NewPage() {
        ++mPage;
        mX = 0;
        mY = 0;
        PageStarted();
    }
    // The next copy of a report in the same print job counts its pages from 1 again.
    void RestartPageNumbers() { mPage = 1; }
    // Ends the print job (a page started but left empty is not emitted).
    virtual void EndDoc() = 0;

protected:
    virtual void DrawText(double x, double y, const QString& text) = 0;
    virtual void FontChanged(const ReportFont&) {}
    virtual void PageStarted() {}

private:
    ReportFont mFont;
    double mX = 0;
    double mY = 0;
    int mPage = 1;
};

} // namespace quarvelta
