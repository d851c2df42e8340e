#pragma once
// The six data-set transfers (upload and download of the set-up, shift, label or all data) as
// a step machine: the progress window calls Next() once per event-loop turn, and each call
// moves one item with one controller request. Also the label range rule and the texts of the
// transfer commands.
//
// The wire carries no checksum: a data byte spoiled on the line arrives as a good one. A
// verified transfer therefore makes a second pass over its items when the first has ended: an
// upload reads every value again, a download reads back every value it wrote, and the transfer
// fails, naming the items, when a value differs.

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
// The same question with the check box "&Verify data transfers"; verify is its state when the
// box opens and when it closes.
bool ConfirmTransfer(Prompts& prompts, bool upload, bool& verify);
inline constexpr const char* kVerifyCheckBox = "&Verify data transfers";
inline constexpr const char* kTransferErrorTitle = "QUARVELTA";
QString TransferErrorText(); // "Error Processing Request" CRLF CRLF "Process Not Complete"
void ShowTransferError(Prompts& prompts);
class DataTransfer;
// The message of a transfer that ended with Step::NotVerified.
void ShowVerifyFailure(Prompts& prompts, const DataTransfer& t);

// The switch-to-online prompt ("Program Offline"); true for Yes.
QString SwitchOnlineText();
inline constexpr const char* kSwitchOnlineTitle = "Program Offline";
bool AskSwitchOnline(Prompts& prompts);

// An item whose second reading differs from the first (an upload's), or whose value read back
// differs from the one written (a download's).
struct VerifyDifference {
    int item = 0;
    int32_t first = 0;  // the value read first, or written
    int32_t second = 0; // the value read the second time, or read back
    friend bool operator==(const VerifyDifference&, const VerifyDifference&) = default;
};

class DataTransfer {
public:
    enum class Step {
        Continue,    // call Next() again on the next turn
        Finished,    // every item transferred (and, when verified, read the same again)
        Cancelled,   // Cancel was seen; no message
        Failed,      // show ShowTransferError; the items before the failing one are transferred
        NotVerified, // every item transferred, but Differences() did not read the same again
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
    // A second pass over the items once they are transferred (see above); set before the first
    // Next(), it stays for the transfers Start begins later.
    void SetVerify(bool on) { mVerify = on; }
    bool Verify() const { return mVerify; }
    // Whether the second pass is under way (CurrentItem() is then the item being checked).
    bool Verifying() const { return mVerifying; }
    // After Step::NotVerified: the items that differ, in index order.
    const std::vector<VerifyDifference>& Differences() const { return mDifferences; }
    // One difference as a line: "item 9 (B692, Maximum ON duration): read 109, then 85", or for
    // a download "... wrote 109, read back 85".
    QString DifferenceText(const VerifyDifference& d) const;
    // The message after Step::NotVerified, naming the items (the first maxItems of them).
    QString VerifyFailureText(int maxItems = 10) const;

    int Progress() const { return mProgress; }
    // The plan's maximum, and one more per item with the second pass.
    int Maximum() const;
    QString StatusText() const;
    int Mode() const { return mMode; }
    // Index of the item Next() will transfer (or the one that failed).
    int CurrentItem() const { return mNext; }
    const TransferPlan& Plan() const { return mPlan; }
    // Per item: whether this transfer moved it (read or written with the board's answer). An
    // item without an address, or whose address or value the link refused, was not moved.
    const std::vector<bool>& ItemsTransferred() const { return mTransferred; }

private:
    enum class Read { Ok, Busy, Refused, Failed };
    bool Begin(int mode, const TransferPlan& plan);
    Read ReadItem(const QString& address, int32_t& value);
    Step Upload(int i);
    Step Download(int i);
    Step Check(int i);
    Step Finish(Step s);
    Step Ended();

    RSComm& mLink;
    modUtility& mU;
    TransferPlan mPlan;
    int mMode = -1;
    int mNext = 0;
    int mProgress = 0;
    std::vector<bool> mTransferred;
    std::vector<int32_t> mExpected; // per item: what the second pass must read
    std::vector<VerifyDifference> mDifferences;
    bool mVerify = false;
    bool mVerifying = false;
    bool mCancel = false;
    bool mDone = true;
    Step mResult = Step::Finished;
};

} // namespace quarvelta
