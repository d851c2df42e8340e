#pragma once
// The report's File menu commands: Report Setup, Print Report, Print Preview and Export Report
// as PDF. All print the working data set with the report options of the set-up dialog, under
// the main window's file caption.
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace quarvelta {

struct DataSet;
class ShellContext;
class modReport;

// The system's printers and Qt's printer dialog, behind an interface so that the print command
// runs in tests.
class PrinterChoice {
public:
    virtual ~PrinterChoice() = default;
    virtual bool PrinterInstalled() = 0;
    // The printer dialog on printer (the printer, the copies, the pages' layout); false when the
    // user cancels.
    virtual bool Choose(QPrinter& printer, QWidget* parent) = 0;
};

class QtPrinterChoice final : public PrinterChoice {
public:
    bool PrinterInstalled() override;
    bool Choose(QPrinter& printer, QWidget* parent) override;
};

// Prints the report onto a printer as the printer dialog has set it up: the copies it asks for
// (printed one after the other when the printer cannot make copies itself), a PDF file written
// atomically when the printer is the dialog's "print to file". False with the reason, in words,
// when the printer refused the job or the file could not be written.
bool PrintReportOn(QPrinter& printer, modReport& report, const DataSet& data, const QString& title,
                   QString* why);

class ReportCommands {
public:
    // parent: the window the dialogs belong to (the main window).
    ReportCommands(ShellContext& shell, QWidget* parent);

    void ReportSetup();     // File > Report Setup
    void PrintReport();     // File > Print Report...
    void PrintPreview();    // File > Print Preview...
    void ExportReportPdf(); // File > Export Report as PDF...

    // The printers (tests give their own); the system's unless set.
    void SetPrinters(PrinterChoice& printers) { mPrinters = &printers; }

    static constexpr const char* kPrintTitle = "Print Report";
    static constexpr const char* kPreviewTitle = "Print Preview";
    static constexpr const char* kExportTitle = "Export Report as PDF";
    static constexpr const char* kPdfFilter = "PDF Files(*.pdf)|*.pdf|";

private:
    // False, after telling the user, when the options select no section.
    bool SomethingToPrint(const QString& title);
    // Runs job inside the wait box and tells a failure only once the box has gone.
    void RunInWaitBox(const std::function<bool(QString*)>& job, const QString& title);
    QString FileCaption() const;
    QString InitialPdfPath() const;

    ShellContext& mShell;
    QWidget* mParent;
    QtPrinterChoice mSystemPrinters;
    PrinterChoice* mPrinters = &mSystemPrinters;
    // The printer last chosen in the printer dialog: the next dialog starts on it.
    QString mLastPrinter;
};

} // namespace quarvelta
