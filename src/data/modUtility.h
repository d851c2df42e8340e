#pragma once
// The state every window shares (data sets, mode flags, file names) and the small routines
// beside it. One object per run, created by main and handed to the windows by reference; tests
// build their own. The routines that need widgets (CenterForm, SelectText, SetCommMode) live
// with the windows.
#include "data/DataSet.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace quarvelta {

class modUtility {
public:
    explicit modUtility(QString programDir = {});

    // Builds the default data set and the version key, copies the default into the working and
    // saved data sets, and marks the data set as having no file.
    void InitDataSets();
    // True when the working data set differs from the saved one in a value, or does not carry
    // this program's version key (addresses are not compared).
    bool DataSetChanged() const;

    // Data sets.
    DataSet gDataSet;        // the working data set
    DataSet gSavedDataSet;   // as last made new, opened or saved
    DataSet gDefaultDataSet; // built once by InitDataSets
    DataSet gFileDataSet;    // scratch record of File Open
    QString gVersionKey;
    int16_t gDataCount = kDataCount;

    // Transfers.
    int16_t gTransferMode = 0;
    int16_t gLabelFrom = 0;
    int16_t gLabelTo = 0;
    bool gTransferCancelled = false;

    // Modes.
    bool gOfflineEditing = false;

    // The set-up file and the main window's file texts.
    bool gFileUntitled = true;
    QString gFileNameCaption; // "[unnamed]" or "[" + title + "]"
    QString gFileNamePath;    // starts as program directory + "/*.sdt"
    QString gFileNameTitle;
    QString gFileExportPath;
    QString gProgramFilePath;
    QString gUploadNOW; // date and time of the last confirmed upload or file open

    // Background update.
    QString gSystemMessage;

    const QString& ProgramDir() const { return mProgramDir; }

    static constexpr const char* kBaseCaption = "QUARVELTA - ";
    static constexpr const char* kUnnamedCaption = "[unnamed]";
    // Base caption + gFileNameCaption.
    QString Caption() const;

private:
    QString mProgramDir;
};

// The present date and time in the system's general date format (what gUploadNOW holds).
QString GeneralDateNow();
// A moment in that format.
QString GeneralDate(const QDateTime& moment);

// Absolute form of path, its folder and base name; folder + "/" + base name + "." + ext.
QString ChangeFileExt(const QString& path, const QString& ext);
// The character code of the first field of the path's .KDX companion file (68, "D", when the
// file is missing, empty or has an empty first field).
int ProgramFileCode(const QString& path);

} // namespace quarvelta
