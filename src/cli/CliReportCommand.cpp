// report: prints a set-up file's data set as the printed report, into a PDF file. Needs no
// board: everything printed comes from the file.
#include "cli/CliErrors.h"
#include "cli/CliSession.h"

#include "data/SetupFile.h"
#include "report/PagedPrinter.h"
#include "report/modReport.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

namespace quarvelta::cli {
namespace {

struct ReportArgs {
    QString input;
    QString output;
    PdfPageSetup page;
};

// The sections: a comma-separated list of setup, shift and labels.
QString SetSections(modReport& r, const QString& value) {
    r.gReportSetup = r.gReportShift = r.gReportLabels = false;
    for (const QString& s : value.split(u',')) {
        if (s == u"setup")
            r.gReportSetup = true;
        else if (s == u"shift")
            r.gReportShift = true;
        else if (s == u"labels")
            r.gReportLabels = true;
        else
            return QStringLiteral("--sections takes setup, shift and labels, not \"%1\"").arg(s);
    }
    return {};
}

// FROM-TO with two numbers of up to three digits.
QRegularExpressionMatch LabelBounds(const QString& value) {
    static const QRegularExpression bounds(QStringLiteral("^(\\d{1,3})-(\\d{1,3})$"));
    return bounds.match(value);
}

// The label range: "all", or FROM-TO with each bound from 0 to 450 as the report dialog takes
// them (the report prints no label above 99, and nothing when FROM is above TO).
QString SetLabels(modReport& r, const QString& value) {
    if (value == u"all") {
        r.gReportAllLabels = true;
        return {};
    }
    const QRegularExpressionMatch m = LabelBounds(value);
    const int from = m.captured(1).toInt();
    const int to = m.captured(2).toInt();
    if (!m.hasMatch() || from > 450 || to > 450)
        return QStringLiteral("--labels takes all or FROM-TO, each from 0 to 450, not \"%1\"")
            .arg(value);
    r.gReportAllLabels = false;
    r.gReportLabelFrom = int16_t(from);
    r.gReportLabelTo = int16_t(to);
    return {};
}

QString SetPageSize(PdfPageSetup& page, const QString& value) {
    if (value.compare(u"letter", Qt::CaseInsensitive) == 0)
        page.pageSize = QPageSize(QPageSize::Letter);
    else if (value.compare(u"a4", Qt::CaseInsensitive) == 0)
        page.pageSize = QPageSize(QPageSize::A4);
    else
        return QStringLiteral("--page-size takes letter or a4, not \"%1\"").arg(value);
    return {};
}

// The arguments; error says what is wrong with them (empty when nothing is).
ReportArgs Parse(const QStringList& args, modReport& r, QString& error) {
    ReportArgs a;
    QStringList positional;
    for (qsizetype i = 0; i < args.size() && error.isEmpty(); ++i) {
        QString name = args[i];
        QString value;
        const qsizetype eq = name.indexOf(u'=');
        if (name.startsWith(u"--") && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (name.startsWith(u"--")) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(name);
                break;
            }
            value = args[++i];
        }
        if (name == u"--sections")
            error = SetSections(r, value);
        else if (name == u"--labels")
            error = SetLabels(r, value);
        else if (name == u"--page-size")
            error = SetPageSize(a.page, value);
        else if (name.startsWith(u"--"))
            error = QStringLiteral("unknown report option %1").arg(name);
        else
            positional << name;
    }
    if (error.isEmpty() && positional.size() != 2)
        error = QStringLiteral("report needs a set-up file and a PDF file name");
    if (error.isEmpty()) {
        a.input = positional[0];
        a.output = positional[1];
    }
    return a;
}

int RunReport(Session& s) {
    modReport report;
    QString problem;
    const ReportArgs a = Parse(s.Opts().args, report, problem);
    if (!problem.isEmpty()) {
        Fail(s, problem, kUsageError);
        return ShowUsage(s, QStringLiteral("report"));
    }
    // Laying out text needs the font system, which only a GUI application object provides.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return Fail(s, QStringLiteral("report: no font system in this program"));

    SdtReadResult read = ReadSetupFile(a.input);
    if (read.status != SdtStatus::Valid)
        return Fail(s,
                    QStringLiteral("%1: not a readable set-up file (%2)").arg(a.input, read.why));
    DataSet data = std::move(read.data);
    // As File Open does: a short file's missing items print as 0, a long file's extra ones not.
    ResizeToDataCount(data);
    if (data.Version != VersionKey())
        s.Err() << "quarvelta-cli: note: " << a.input << " was created by set-up program version "
                << data.Version << "; data tables may not be properly aligned.\n";

    const QString title = u'[' + QFileInfo(a.input).fileName() + u']';
    int pages = 0;
    QString error;
    const bool ok = WriteReportPdf(
        a.output,
        [&](ReportPrinter& p) {
            report.PrintReport(p, data, title);
            pages = p.Page() - 1; // the last section's page break leaves no page of its own
        },
        a.page, modReport::PageTitle(title), &error);
    if (!ok)
        return Fail(s, QStringLiteral("%1: %2").arg(a.output, error));
    s.Out() << a.output << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
    s.Out().flush();
    return kDone;
}

const CliRegister kReport({
    .name = QStringLiteral("report"),
    .usage = QStringLiteral("report FILE.sdt OUT.pdf [--sections setup,shift,labels] "
                            "[--labels all|FROM-TO] [--page-size letter|a4]"),
    .summary = QStringLiteral("print a set-up file's report into a PDF file (no board needed)"),
    .run = RunReport,
    .details = QStringLiteral("The report of File > Print Report, as the Report Set-up dialog "
                              "chooses it; by default every section and every label."),
    .options = {{QStringLiteral("--sections"), QStringLiteral("LIST"),
                 QStringLiteral("print only these: setup, shift, labels, comma-separated")},
                {QStringLiteral("--labels"), QStringLiteral("all|FROM-TO"),
                 QStringLiteral("the labels to print, each bound 0 to 450")},
                {QStringLiteral("--page-size"), QStringLiteral("letter|a4"),
                 QStringLiteral("the paper (default: letter)")}},
    .examples = {QStringLiteral("report press1.sdt press1.pdf --sections setup,labels "
                                "--labels 1-20")},
});

} // namespace
} // namespace quarvelta::cli
