#pragma once
// A printer that records what is printed where, with simple metrics that make positions easy to
// work out by hand: a text is 0.01 inch per point of size wide per character and its line is
// size / 60 inch high (0.12 and 0.2 inch at 12 points).
#include "report/ReportPrinter.h"

#include <vector>

namespace quarvelta::test {

struct PrintedText {
    int page;
    double x;
    double y;
    QString text;
    ReportFont font;
};

struct PrintedLine {
    int page;
    double x1, y1, x2, y2;
};

class RecordingPrinter : public ReportPrinter {
public:
    explicit RecordingPrinter(double width = 8.0, double height = 10.5)
        : mWidth(width), mHeight(height) {}

    static double Width(const QString& text, double size) { return 0.01 * size * text.size(); }
    static double Height(double size) { return size / 60.0; }

    double TextWidth(const QString& text) const override { return Width(text, Font().size); }
    double TextHeight(const QString&) const override { return Height(Font().size); }
    void Line(double x1, double y1, double x2, double y2) override {
        lines.push_back({Page(), x1, y1, x2, y2});
    }
    double ScaleWidth() const override { return mWidth; }
    double ScaleHeight() const override { return mHeight; }
    void EndDoc() override { ended = true; }

    // The first text on page (0: any page) that equals text; nullptr if there is none.
    const PrintedText* Find(const QString& text, int page = 0) const {
        for (const PrintedText& t : texts)
            if (t.text == text && (page == 0 || t.page == page))
                return &t;
        return nullptr;
    }
    int LastPage() const { return texts.empty() ? 0 : texts.back().page; }

    std::vector<PrintedText> texts;
    std::vector<PrintedLine> lines;
    bool ended = false;

protected:
    void DrawText(double x, double y, const QString& text) override {
        texts.push_back({Page(), x, y, text, Font()});
    }

private:
    double mWidth;
    double mHeight;
};

} // namespace quarvelta::test
