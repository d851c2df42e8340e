/*
 * Prints, previews and exports the report of the working data set. Each of these commands first
 * checks that the set-up selects a section. Printing and PDF export then do their work inside a
 * wait box, which holds back an error message until it has closed, while the preview paints
 * whenever its dialog asks for pages. Printing goes through PrintReportOn, which either paints
 * onto the printer or, when the print dialog was set to a PDF file, writes that file. Without an
 * installed printer, printing can turn into the export.
 */
#include "app/uiReportCommands.h"

#include "data/FileDialogs.h"
#include "data/modUtility.h"
#include "link/Prompts.h"
#include "report/PagedPrinter.h"
#include "report/modReport.h"
#include "ui/ShellContext.h"
#include "windows/frmReportSetup.h"
#include "windows/frmWaitDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <algorithm>

namespace quarvelta {
namespace {

// The report once per copy, each copy numbering its pages from 1.
void PrintCopies(ReportPrinter& p, int copies, modReport& report, const DataSet& data,
                 const QString& title) {
    for (int c = 0; c < copies; ++c) {
        // The first copy starts on a fresh job, so the restart is needed just between copies.
        if (c > 0)
            p.RestartPageNumbers();
        report.PrintReport(p, data, title);
    }
}

// The copies the job itself must hold: a printer that makes copies is told their number.
int CopiesToPrint(const QPrinter& printer) {
    // With three copies asked for, a printer that makes copies itself gets the report once and any
    // other gets it three times; printing three times on the first kind would give nine. A count
    // below 1 still prints one.
    return printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
}

QString FileNotWritten(const QString& path, const QString& reason) {
    // Both values go in through one arg call, so a path that happens to contain "%2" is not filled
    // in with the reason.
    return QStringLiteral("The report could not be written to\r\n%1\r\n\r\n%2").arg(path, reason);
}

QString PrinterRefused(const QPrinter& printer) {
    const QString name = printer.printerName().isEmpty() ? QStringLiteral("the printer")
                                                         : u'"' + printer.printerName() + u'"';
    return QStringLiteral("The report could not be printed on %1: the printer did not accept "
                          "the print job.\r\n\r\nCheck that the printer is switched on, "
                          "connected and ready, and that the printing system is running.")
        .arg(name);
}

// Paints the report straight onto the printer (a real printer, or the preview's pages).
bool PaintReport(QPrinter& printer, modReport& report, const DataSet& data, const QString& title,
                 QString* why) {
    PagedPrinter pages(printer);
    PrintCopies(pages, CopiesToPrint(printer), report, data, title);
    // The job is ended before the checks, so an error that shows up while it is being closed is
    // caught as well.
    pages.EndDoc();
    if (!pages.Failed() && printer.printerState() != QPrinter::Error &&
        printer.printerState() != QPrinter::Aborted)
        return true;
    // The reason is optional: a caller that passes null still gets the false result.
    if (why)
        *why = PrinterRefused(printer);
    return false;
}

} // namespace

// --- The printers ---

bool QtPrinterChoice::PrinterInstalled() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// The dialog works on the given printer and writes the user's choices into it. False means it was
// cancelled and nothing may be printed.
bool QtPrinterChoice::Choose(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    // The report is printed whole: no page range, no selection.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

// A PDF printer with a file name goes through the PDF writer, using the page layout chosen in the
// dialog; everything else is painted directly. Both ways make the same number of copies and fill
// in why on failure, if it is given.
bool PrintReportOn(QPrinter& printer, modReport& report, const DataSet& data, const QString& title,
                   QString* why) {
    const QString file = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || file.isEmpty()) {
        printer.setDocName(modReport::PageTitle(title));
        return PaintReport(printer, report, data, title, why);
    }
    QString error;
    const int copies = CopiesToPrint(printer);
    if (WriteReportPdf(
            file, [&](ReportPrinter& p) { PrintCopies(p, copies, report, data, title); },
            PdfPageSetup{.printerLayout = printer.pageLayout()}, modReport::PageTitle(title),
            &error))
        return true;
    if (why)
        *why = FileNotWritten(file, error);
    return false;
}

// --- The commands ---

ReportCommands::ReportCommands(ShellContext& shell, QWidget* parent)
    : mShell(shell), mParent(parent) {}

QString ReportCommands::FileCaption() const {
    return mShell.Utility().gFileNameCaption;
}

QString ReportCommands::InitialPdfPath() const {
    const modUtility& u = mShell.Utility();
    const QString path = u.gFileUntitled
                             ? QFileInfo(u.gFileNamePath).absolutePath() + QStringLiteral("/*.pdf")
                             : ChangeFileExt(u.gFileNamePath, QStringLiteral("pdf"));
    // An installed program's own folder is no place for the user's files.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return QDir::homePath() + QStringLiteral("/*.pdf");
    return path;
}

bool ReportCommands::SomethingToPrint(const QString& title) {
    const modReport& r = mShell.Report();
    // One selected section is enough. Without any, the user is told under the calling command's
    // title and the command ends.
    if (r.gReportSetup || r.gReportShift || r.gReportLabels)
        return true;
    mShell.UserPrompts().Tell(
        QStringLiteral("The report set-up selects no section, so there is nothing to print."
                       "\r\n\r\nChoose the sections in File > Report Setup."),
        title, PromptIcon::Information);
    return false;
}

void ReportCommands::RunInWaitBox(const std::function<bool(QString*)>& job, const QString& title) {
    // Tells a failed job from one that was not started: if the box closes before its callback
    // runs, ok is still false but there is no reason to show.
    bool ran = false;
    bool ok = false;
    QString why;
    {
        // The inner block destroys the box before the message below, while ran, ok and why are
        // declared outside it because they are read afterwards.
        frmWaitDisplay wait(
            frmWaitDisplay::kPrintReport,
            [&] {
                ran = true;
                ok = job(&why);
            },
            mParent);
        mShell.RunModal(wait);
    }
    // The box has gone: the message stands alone.
    if (ran && !ok)
        mShell.UserPrompts().Tell(why, title, PromptIcon::Warning);
}

void ReportCommands::ReportSetup() {
    frmReportSetup dialog(mShell, mParent);
    mShell.RunModal(dialog);
}

void ReportCommands::PrintReport() {
    const QString title = QString::fromLatin1(kPrintTitle);
    if (!SomethingToPrint(title))
        return;
    // Asked before a QPrinter is made, so the user is offered the PDF instead of a print dialog
    // with no printer in it. ExportReportPdf then runs as if chosen from the menu, including its
    // own file dialog.
    if (!mPrinters->PrinterInstalled()) {
        const PromptAnswer a = mShell.UserPrompts().Ask(
            QStringLiteral("No printer is installed on this computer, so the report cannot be "
                           "printed.\r\n\r\nDo you want to save the report as a PDF file "
                           "instead?"),
            QStringLiteral("QUARVELTA"), PromptIcon::Question, PromptButtons::YesNo);
        if (a == PromptAnswer::Yes)
            ExportReportPdf();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Preselects the printer used last; the name is empty until a print has been accepted on one.
    if (!mLastPrinter.isEmpty())
        printer.setPrinterName(mLastPrinter);
    if (!mPrinters->Choose(printer, mParent))
        return;
    // Printing to a PDF file has another output format and is not remembered, so the next print
    // still starts with the last real printer.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        mLastPrinter = printer.printerName();
    const QString caption = FileCaption();
    RunInWaitBox(
        [&](QString* why) {
            return PrintReportOn(printer, mShell.Report(), mShell.Utility().gDataSet, caption, why);
        },
        title);
}

void ReportCommands::PrintPreview() {
    const QString title = QString::fromLatin1(kPreviewTitle);
    if (!SomethingToPrint(title))
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!mLastPrinter.isEmpty())
        printer.setPrinterName(mLastPrinter);
    // Without a printer the preview shows the pages of the PDF export.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setPageLayout(PdfPageSetup{}.Layout());
    QPrintPreviewDialog preview(&printer, mParent);
    preview.setObjectName(QStringLiteral("frmPrintPreview"));
    preview.setWindowTitle(title);
    const QString caption = FileCaption();
    // The dialog emits this again whenever its pages have to be redone, for instance after a
    // change of page setup, so the report is painted anew from the current data set each time.
    // Caption and title are copied into the lambda and stay the same for all of them.
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview,
        [this, caption, title](QPrinter* p) {
            QString why;
            if (!PaintReport(*p, mShell.Report(), mShell.Utility().gDataSet, caption, &why))
                mShell.UserPrompts().Tell(why, title, PromptIcon::Warning);
        });
    if (mParent != nullptr)
        preview.resize(mParent->size());
    mShell.RunModal(preview);
}

void ReportCommands::ExportReportPdf() {
    const QString title = QString::fromLatin1(kExportTitle);
    if (!SomethingToPrint(title))
        return;
    const std::optional<QString> path =
        mShell.Dialogs().SaveFile(title, QString::fromLatin1(kPdfFilter), InitialPdfPath());
    // No path means the file dialog was cancelled, which ends the command without a message.
    if (!path)
        return;
    const QString caption = FileCaption();
    RunInWaitBox(
        [&](QString* why) {
            QString error;
            // Writes the report once with the default page setup; copies and printer layout play
            // no part here, unlike a PDF made through the print dialog.
            if (WriteReportPdf(
                    *path,
                    [&](ReportPrinter& p) {
                        mShell.Report().PrintReport(p, mShell.Utility().gDataSet, caption);
                    },
                    PdfPageSetup{}, modReport::PageTitle(caption), &error))
                return true;
            *why = FileNotWritten(*path, error);
            return false;
        },
        title);
}

} // namespace quarvelta
