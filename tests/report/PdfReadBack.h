#pragma once
// Reads a PDF back with poppler's tools: its page count, the text of one page as laid out, and
// the straight rules drawn on a page.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>

namespace quarvelta::test {

inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int PdfPageCount(const QString& path) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                                         QRegularExpression::MultilineOption)
                                          .match(RunTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

inline QString PdfPageText(const QString& path, int page) {
    const QString n = QString::number(page);
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                    path, QStringLiteral("-")});
}

// The text of every page, in order.
inline QStringList PdfPages(const QString& path) {
    QStringList pages;
    for (int i = 1, n = PdfPageCount(path); i <= n; ++i)
        pages << PdfPageText(path, i);
    return pages;
}

// The straight rules of one page: the rows, in inches from the page's top edge, that hold an
// unbroken dark run of at least minInches (text, even underlined, never runs that long). The page
// is rendered without smoothing, so a thin line keeps its full darkness; adjacent rows of one
// thick line count once.
inline QList<double> PdfRuleRows(const QString& path, int page, double minInches) {
    constexpr int kDpi = 50;
    QTemporaryDir dir;
    const QString n = QString::number(page);
    const QString prefix = dir.filePath(QStringLiteral("page"));
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
             QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
             QStringLiteral("no"), QStringLiteral("-singlefile"), QStringLiteral("-f"), n,
             QStringLiteral("-l"), n, path, prefix});
    const QImage image =
        QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
    QList<double> rows;
    int previous = -2;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        int run = 0;
        int longest = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = line[x] < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= minInches * kDpi) {
            if (y != previous + 1)
                rows << double(y) / kDpi;
            previous = y;
        }
    }
    return rows;
}

// The label numbers whose "On Dur." row the text holds, in order.
inline QList<int> LabelRows(const QString& text, const QString& row = QStringLiteral("On")) {
    QList<int> labels;
    const QRegularExpression re(QStringLiteral("^\\s*(-?\\d+) %1 Dur\\.:").arg(row),
                                QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        labels << it.next().captured(1).toInt();
    return labels;
}

} // namespace quarvelta::test
