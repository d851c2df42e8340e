#pragma once
// Reads a PDF back with poppler's tools: its page count and the text of one page as laid out.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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
