#pragma once
// What the fault tab of the Target Board Interface tells the user: the board's internal fault
// codes and communication-network error codes, their descriptions from the two files installed
// beside the tool, and a corrective action for the last fault. Widget-free: a window runs a
// FaultStatusPass (one controller request per step) and shows what it gives.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace quarvelta {

class Prompts;
class RSComm;

// The six status items, read in this order (k is also the index of lblTargetBoard(k) and
// txtTargetBoard(k)).
enum FaultItem : int {
    kCurrentFault = 0,     // B8176
    kLastFault = 1,        // B8177
    kCoCpuSlot = 2,        // B8175, shown only on a P6132 board
    kActionFault = 3,      // B8177 read a second time: selects the corrective action
    kCurrentCommError = 4, // B8179
    kLastCommError = 5,    // B8178
};
constexpr int kFaultItemCount = 6;
int FaultItemAddress(int k);

// The code text of a value read: upper-case hexadecimal, at least two digits ("0A", "A0").
QString FaultCodeText(int value);
// The code text of every item read while the link reports a communication error (66, whose
// corrective action is the cable check).
inline constexpr const char* kCommErrorCodeText = "42";

// The corrective action for the code text of item 3.
QString CorrectiveAction(const QString& codeText);

// A failure of the fault step, for the "TargetBoard FirstPass" message.
struct DiagnosisError {
    int number = 0;
    QString description; // names the file and what is wrong with it
};
// Stable numbers of the description-file failures.
constexpr int kErrDescriptionUnreadable = 75; // cannot be opened or read
constexpr int kErrDescriptionNotAFile = 52;   // a folder or device stands where the file belongs
constexpr int kErrDescriptionTooLarge = 7;    // larger than any description file can be
constexpr int kErrDescriptionIncomplete = 62; // its last record has no description
constexpr qint64 kMaxDescriptionFileBytes = 4 * 1024 * 1024;

inline constexpr const char* kFirstPassErrorTitle = "TargetBoard FirstPass";
// "Error Number = ..." with the information icon under "TargetBoard FirstPass".
void TellFirstPassError(Prompts& prompts, const DiagnosisError& error);

// The two description files under the program directory (found without regard to case).
QString FaultDescriptionFile(const QString& programDir);
QString CommErrorDescriptionFile(const QString& programDir);

// For each code text asked for, the description of the last record of the file with that code
// (compared without regard to letter case); nothing for a code without a record.
struct DescriptionLookup {
    std::vector<std::optional<QString>> descriptions;
    std::optional<DiagnosisError> error; // the descriptions are then all empty
};
// Over the bytes of a file; fileName names it in an error.
DescriptionLookup LookUpDescriptions(const QByteArray& data, const QString& fileName,
                                     const QStringList& codeTexts);
// A missing file is no error: every description is then nothing.
DescriptionLookup LookUpDescriptionFile(const QString& path, const QStringList& codeTexts);

// What a pass changes on the fault tab; what it leaves unset stays as it was.
struct FaultTab {
    std::array<QString, kFaultItemCount> codeText;               // empty while an item is not read
    std::array<std::optional<QString>, kFaultItemCount> caption; // of lblTargetBoard(k)
    std::array<std::optional<QString>, kFaultItemCount> text;    // of txtTargetBoard(k)
    bool resetEnabled = false;                                   // "&Reset Faults"
};

// The fault step of the window's first pass, one controller request per Next(): the six items,
// the fault descriptions, the CO-CPU slot read once more (when its label is shown), the
// corrective action and the comm-error descriptions. Tab() grows with every step, so the window
// can show it after each one. A window that goes simply stops calling Next().
class FaultStatusPass {
public:
    enum class Step {
        Continue, // call Next() again
        Done,     // the tab is complete
        Failed,   // a description file could not be used: Error() says why; the window shows
                  // it with TellFirstPassError and runs the pass again later
    };

    FaultStatusPass(RSComm& link, bool slotShown);

    // Does nothing (and returns Continue) while another link operation is in progress.
    Step Next();
    bool Ended() const { return mPhase == Phase::End; }
    const FaultTab& Tab() const { return mTab; }
    const std::optional<DiagnosisError>& Error() const { return mError; }

private:
    enum class Phase { Items, FaultTexts, Slot, ActionAndCommTexts, End };

    Step ReadItem();
    bool ApplyDescriptions(const QString& path, int first);
    Step Fail();

    RSComm& mLink;
    bool mSlotShown;
    Phase mPhase = Phase::Items;
    int mItem = 0;
    FaultTab mTab;
    std::optional<DiagnosisError> mError;
};

// "&Reset Faults": the warning first (true when answered Yes).
bool ConfirmFaultReset(Prompts& prompts);

// Then "0" into B8178, B8179, B8177 and B8176 in that order, one write per Next(), each only
// while the link reports no communication error; nothing at all while the tool is offline.
class FaultReset {
public:
    enum class Step {
        Continue, // call Next() again
        Written,  // all four written: the window runs its first pass again
        Stopped,  // offline, or a write failed (the window's cycle then goes offline)
    };
    explicit FaultReset(RSComm& link) : mLink(link) {}
    Step Next();

private:
    RSComm& mLink;
    int mNext = 0;
};

} // namespace quarvelta
