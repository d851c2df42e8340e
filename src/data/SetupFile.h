#pragma once
// Set-up files (.sdt): the binary image of one data set, its reader and writer as pure
// functions over bytes, and the File menu's New, Open, Save and Save As with the save-changes
// check, written against Prompts and FileDialogs so that they run without widgets.
#include "data/DataSet.h"
#include "data/FileDialogs.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace quarvelta {

class modUtility;
class Prompts;

// --- Format ---

enum class SdtStatus {
    Valid,   // a complete record was read
    Invalid, // the bytes are not a set-up file (wrong dimensions or bounds, unreadable file)
    Damaged, // a count or length runs past the end of the file
};

struct SdtReadResult {
    SdtStatus status = SdtStatus::Invalid;
    QString why;  // for Invalid and Damaged: what was wrong, and where
    DataSet data; // for Valid: the record as stored (element counts from the file)
};

// Items beyond keepItems are checked but not kept, so a file claiming many items cannot make
// the reader allocate more than the file itself could hold.
SdtReadResult ParseSetupFile(const QByteArray& bytes, int keepItems = kDataItemCount);
QByteArray SerializeSetupFile(const DataSet& d);

// Reads a regular file from disk (at most kMaxSetupFileBytes of it; bytes after the record are
// ignored anyway) and parses it; anything else is Invalid, with the reason.
inline constexpr qint64 kMaxSetupFileBytes = 64 * 1024 * 1024;
SdtReadResult ReadSetupFile(const QString& path);
// Writes atomically: on failure the old file, if any, is left as it was. error gets the reason.
// Only a regular file (or nothing) is replaced: a device node, FIFO or directory is refused.
bool WriteSetupFile(const QString& path, const DataSet& d, QString* error = nullptr);

// --- File commands ---

enum class SaveChangesAnswer { NoChange, Yes, No, Cancel };

class SetupFileCommands {
public:
    SetupFileCommands(modUtility& u, Prompts& prompts, FileDialogs& dialogs);

    // The main window's caption follows every change of gFileNameCaption through this.
    void SetCaptionSink(std::function<void(const QString&)> sink) { mCaption = std::move(sink); }
    // "Let pending window events run"; the default does nothing.
    void SetPumpEvents(std::function<void()> pump) { mPump = std::move(pump); }
    // The date and time text stored in gUploadNOW at File Open (tests fix it).
    void SetNow(std::function<QString()> now) { mNow = std::move(now); }

    // The question alone: NoChange without a message, else the button pressed on
    // "Save Changes to File?".
    SaveChangesAnswer AskSaveChanges();
    // The check New, Open and shutdown run: asks, saves on Yes, and returns whether the caller
    // may go on. Cancel, or Yes followed by a cancelled or failed save, returns false.
    bool CheckSaveChanges();

    // Each returns whether it completed (false: cancelled, declined, or failed).
    bool FileNew();
    bool FileOpen();
    // File Open with the file already chosen (one named on the command line): the same checks
    // and messages; declining a file of another version with No goes on to the Open dialog.
    bool FileOpen(const QString& path);
    bool FileSave();
    bool FileSaveAs();
    // Opens set-up bytes that are not a file of their own (a version from a backup), named
    // title in the caption and the messages: the same checks and messages as File Open, but no
    // save-changes question (the caller asks it before choosing). The data set holds the values
    // unchanged and without a file name, so that a later Save asks for one.
    bool OpenBytes(const QByteArray& bytes, const QString& title);

    // The title of the set-up file message boxes.
    static constexpr const char* kTitle = "QUARVELTA";

private:
    bool OpenLoop(std::optional<QString> chosen);
    bool OpenChosen(const QString& path, bool& again);
    bool TakeRead(SdtReadResult read, const QString& shownName, bool& again);
    void Accept(const QString& path);
    void AcceptUntitled(const QString& title);
    void UpdateCaption();
    void Pump() {
        if (mPump)
            mPump();
    }

    modUtility& mU;
    Prompts& mPrompts;
    FileDialogs& mDialogs;
    std::function<void(const QString&)> mCaption;
    std::function<void()> mPump;
    std::function<QString()> mNow;
};

} // namespace quarvelta
