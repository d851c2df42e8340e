#pragma once
// Saving a file so that, stopped at any moment, it is the old file or the whole new one: the
// new content goes to a temporary file beside it, which is synced and then renamed over it.
//
// The temporaries are the tool's own: "NAME.XXXXXX.quarvelta-tmp" beside NAME (six letters or
// digits), held under an exclusive lock by their writer for as long as it uses them. One whose
// lock can be taken has no writer any more (a killed program releases its locks): it is stale,
// and the next save of NAME removes it. Another running instance's temporary stays, since its
// writer holds the lock; a file of any other name is never touched.
#include <QByteArray>
#include <QString>

#include <optional>

namespace quarvelta {

// The file a save of path replaces: a symbolic link is followed to its target.
QString SaveTarget(const QString& path);

// Whether fileName (a name, no folder) is one of the tool's temporaries of targetName.
bool IsOwnTemporaryOf(const QString& fileName, const QString& targetName);

// Removes the tool's stale temporaries of the file at path (beside SaveTarget(path)); the
// number removed.
int RemoveStaleTemporaries(const QString& path);

// Renames from over to (which is replaced if it exists); false (with the reason in *why).
bool RenameOver(const QString& from, const QString& to, QString* why = nullptr);

// Syncs a folder's entries to disk (after a rename or removal in it); false when that failed.
bool SyncFolder(const QString& folder);

// A temporary file beside target (a resolved path), created and locked by Create and removed
// when the object goes, unless it was renamed or abandoned.
class OwnTemporary {
public:
    explicit OwnTemporary(QString target) : mTarget(std::move(target)) {}
    ~OwnTemporary();
    OwnTemporary(const OwnTemporary&) = delete;
    OwnTemporary& operator=(const OwnTemporary&) = delete;

    // Creates the file, locked, with the permissions of the target when there is one; false
    // with the reason.
    bool Create(QString& error);
    // Creates the file at exactly path instead (locked too); false with the reason, and with
    // *existed set when something was there already.
    bool CreateAt(const QString& path, QString& error, bool* existed = nullptr);
    // Writes the whole content and syncs it to disk; false with the reason.
    bool Write(const QByteArray& content, QString& error);
    // Renames the file over path (the lock stays held until the object goes).
    bool RenameOnto(const QString& path, QString& error);
    // Removes the file now, while the lock is still held; false when that failed.
    bool Remove();
    // Forgets the file without removing it, as a program that stops here would.
    void Abandon();

    const QString& Path() const { return mPath; }
    const QString& Target() const { return mTarget; }

private:
    QString mTarget, mPath;
    int mFd = -1;
    bool mRenamed = false;
};

// The whole save: the stale temporaries removed, the content written to a temporary and renamed
// over SaveTarget(path), the folder synced. Nothing on success, else the system's reason (the
// old file then stays as it was, and no temporary is left).
std::optional<QString> SaveAtomically(const QString& path, const QByteArray& content);

} // namespace quarvelta
