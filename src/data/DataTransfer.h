#pragma once
// The six data-set transfers (upload and download of the set-up, shift, label or all data) as
// a step machine: the progress window calls Next() once per event-loop turn, and each call
// moves one item with one controller request. Also the label range rule and the texts of the
// transfer commands.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace quarvelta {

class Prompts;
class RSComm;
class modUtility;

// Transfer modes: the menu item's index, plus 10 for downloads.
enum TransferMode : int {
    kUploadSetup = 0,
    kUploadShift = 1,
    kUploadLabels = 2,
    kUploadAll = 4,
    kDownloadSetup = 10,
    kDownloadShift = 11,
    kDownloadLabels = 12,
    kDownloadAll = 14,
};

constexpr bool IsUpload(int mode) {
    return mode < 10;
}
constexpr bool IsLabelTransfer(int mode) {
    return mode == kUploadLabels || mode == kDownloadLabels;
}

// Items, progress maximum and status text of a mode. A mode that transfers nothing has
// valid == false (and the status text "Please Standby").
struct TransferPlan {
    bool valid = false;
    int first = 0;
    int last = -1;
    int maximum = 0;
    QString status;
};
TransferPlan PlanTransfer(int mode, int labelFrom, int labelTo);
QString TransferStatusText(int mode);

// What the label range dialog's Ok gives.
struct LabelRange {
    int16_t from = 0;
    int16_t to = 99;
    bool cancelled = false; // a bound was not a number
};
// allLabels: option "All Labels (0-99)" selected; else the "from:" and "to:" texts are used.
LabelRange NormaliseLabelRange(bool allLabels, const QString& fromText, const QString& toText);
// Whether a text is a number in the dialog's sense (spaces around, a sign, digits with an
// optional fraction and exponent); value is the number when it is.
bool LabelBoundNumber(const QString& text, double* value);

// Confirmations and messages of the transfer commands.
inline constexpr const char* kUploadTitle = "Data Upload";
inline constexpr const char* kDownloadTitle = "Data Download";
QString UploadConfirmText();   // "You are about to Upload Data from the PLC" ...
QString DownloadConfirmText(); // "You are about to Download Data to the PLC" ...
// Yes/No with the question icon; true for Yes.
bool ConfirmTransfer(Prompts& prompts, bool upload);
inline constexpr const char* kTransferErrorTitle = "QUARVELTA";
QString TransferErrorText(); // "Error Processing Request" CRLF CRLF "Process Not Complete"
void ShowTransferError(Prompts& prompts);

// The switch-to-online prompt ("Program Offline"); true for Yes.
QString SwitchOnlineText();
inline constexpr const char* kSwitchOnlineTitle = "Program Offline";
bool AskSwitchOnline(Prompts& prompts);

class DataTransfer {
public:
    enum class Step {
        Continue,  // call Next() again on the next turn
        Finished,  // every item transferred
        Cancelled, // Cancel was seen; no message
        Failed,    // show ShowTransferError; the items before the failing one are transferred
    };

    DataTransfer(RSComm& link, modUtility& u);

    // Sets gTransferMode and prepares the plan (label modes use gLabelFrom / gLabelTo).
    // False when the mode transfers nothing.
    bool Start(int mode);
    // An upload of the items first..last (clamped into the table) that no menu command makes,
    // for reading the controller's values into memory; gTransferMode is left as it is.
    bool StartUpload(int first, int last);
    // Transfers the next item. When the link is busy with another operation the item waits
    // for the next call.
    Step Next();
    // Runs Next() until the end; onStep (if given) runs after each call.
    Step RunToEnd(const std::function<void()>& onStep = {});
    // Only sets the flag; Next() sees it before its next item.
    void Cancel() { mCancel = true; }

    int Progress() const { return mProgress; }
    int Maximum() const { return mPlan.maximum; }
    QString StatusText() const { return mPlan.status; }
    int Mode() const { return mMode; }
    // Index of the item Next() will transfer (or the one that failed).
    int CurrentItem() const { return mNext; }
    const TransferPlan& Plan() const { return mPlan; }
    // Per item: whether this transfer moved it (read or written with the board's answer). An
    // item without an address, or whose address or value the link refused, was not moved.
    const std::vector<bool>& ItemsTransferred() const { return mTransferred; }

private:
    bool Begin(int mode, const TransferPlan& plan);
    Step Upload(int i);
    Step Download(int i);
    Step Finish(Step s);

    RSComm& mLink;
    modUtility& mU;
    TransferPlan mPlan;
    int mMode = -1;
    int mNext = 0;
    int mProgress = 0;
    std::vector<bool> mTransferred;
    bool mCancel = false;
    bool mDone = true;
    Step mResult = Step::Finished;
};

} // namespace quarvelta
