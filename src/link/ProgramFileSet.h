#pragma once
// A controller program's file set: the program file and its revision, HEX and configuration
// siblings, derived from one path, and what those files say.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace quarvelta {

class Prompts;

struct ProgramFileSet {
    QString ProgramFile, RevFile, HexFile, LcfFile;
    // The record that a replacement of the set's files keeps while it runs (ProgramSetWriter.h).
    QString CommitRecord;
    int FileBoardCode = 0; // board type code stored in the program file
    QString FileBoardName;
    QString ProgIdent = QStringLiteral("Unknown");
    QString ProgRevision = QStringLiteral("Unknown");
    QString ProgChecksum = QStringLiteral("Unknown");
    int LcfValue36 = 3, LcfValue39 = 0, LcfValue40 = 3;

    // The set of a program file: its siblings by extension (an existing one of any letter
    // case, else the extension in the case of the given one). Everything else is kept.
    void Derive(const QString& path);
    // Before the set is read: a replacement of its files that was stopped is completed or
    // undone, and stale temporaries beside them go. False (after the error message under
    // errorTitle) when the stopped replacement cannot be settled now.
    bool Settle(const QString& errorTitle, Prompts& prompts) const;
    // The first field of the program file; false (after the error message under errorTitle
    // when reading failed, and then with *readFailed set) when there is none.
    bool ReadProgramFirstField(QByteArray& field, const QString& errorTitle, Prompts& prompts,
                               bool* readFailed = nullptr) const;
    // The identity from the revision file; false (the fields "Unknown") when it has none.
    bool SetProgramIdent(const QString& RevFilePath, Prompts& prompts);
    // The configuration digits from the configuration file; false (defaults) without one.
    bool SetProgramConfig(const QString& LcfFilePath, Prompts& prompts);

    // The files an upload into this set writes: the revision and HEX files and, for a
    // configuration board (FileBoardCode), the configuration file.
    QStringList UploadFiles() const;

    static QString MarkHexToDecText(const QString& pair);
    static int64_t HexTextToLong(const QString& text);
};

} // namespace quarvelta
