#pragma once
// Comparing the controller with the working data set before a download: File > Compare with
// Controller... (every item), and the "Show Differences..." offer in the confirmation of File >
// Download (restore) Data (the section to be downloaded). The controller's values are uploaded
// into memory in the progress window (with its Cancel); the working data set, its file and the
// upload time stay as they are. With "Verify data transfers" the controller's values are read
// twice, and an item that reads differently is named instead of compared.
class QWidget;

namespace quarvelta {

class ShellContext;

class CompareCommands {
public:
    // parent: the window the dialogs belong to (the main window).
    CompareCommands(ShellContext& shell, QWidget* parent);

    // File > Compare with Controller...: true when the user chose "Download File to
    // Controller" in the differences window (the caller then runs the download of everything).
    // verify: read the controller twice.
    bool CompareWithController(bool verify);
    // The "Data Download" question for menu item index (0, 1, 2, 4), with "Show Differences..."
    // while online and the "Verify data transfers" check box (verify: its state when the box
    // opens and when it closes); true when the download is to go on (Yes, or the download
    // button of the differences window).
    bool ConfirmDownload(int index, bool& verify);
    // Keeps a changed "Verify data transfers" choice for the next transfer, and says so when it
    // cannot be kept.
    void KeepVerifyChoice(bool verify);

    static constexpr const char* kOfferCaption = "&Show Differences...";

private:
    enum class Outcome { Closed, Download, Failed };
    // Uploads the items of the upload mode and shows what differs.
    Outcome ShowDifferences(int uploadMode, bool verify);

    ShellContext& mShell;
    QWidget* mParent;
};

} // namespace quarvelta
