#pragma once
// The backup repository: a git repository whose top folders are the controllers. Written
// through libgit2 only: each file goes into the work tree atomically (a temporary beside it,
// synced, renamed over it), then the index, the tree, the commit and the branch's ref, each of
// which libgit2 writes as a whole new file or under a lock file. A run stopped at any moment
// therefore leaves the repository as git checks it (git fsck) and its last commit intact.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

struct git_repository;

namespace quarvelta {

// One version of a controller's files: a commit that changed them.
struct BackupVersion {
    QString commit;  // the full id
    QDateTime when;  // the commit's time, UTC
    QString author;  // "Name <email>"
    QString summary; // the commit message's line about this controller
};

class BackupRepository {
public:
    ~BackupRepository();
    BackupRepository(const BackupRepository&) = delete;
    BackupRepository& operator=(const BackupRepository&) = delete;

    // Opens the repository at dir (exactly there: no search upward); with create, makes it
    // (and the folder) when there is none. Nothing, with the reason, when it cannot.
    static std::unique_ptr<BackupRepository> Open(const QString& dir, bool create, QString* error);

    const QString& WorkDir() const { return mWorkDir; }

    // The content of a file ("press-1/setup.sdt") at a revision ("HEAD", a commit id or an
    // abbreviation, "HEAD~2", a branch); nothing when the revision or the file is not there
    // (with the reason in *error).
    std::optional<QByteArray> FileAt(const QString& revision, const QString& path,
                                     QString* error = nullptr) const;
    // The full commit id a revision names, or empty.
    QString Resolve(const QString& revision) const;
    // Whether the repository has any commit yet.
    bool HasCommits() const;

    // The commits that changed the folder `name`, the newest first.
    std::vector<BackupVersion> History(const QString& name, QString* error = nullptr) const;
    // The controller folders at HEAD.
    std::vector<QString> Controllers() const;

    // Writes the files (paths relative to the work tree, '/' separated) and commits them on
    // the current branch. author is "Name <email>", or empty for the user's git identity
    // (user.name and user.email), or, without one, the user and the computer's name. The new
    // commit's id, or empty with the reason.
    QString Commit(const std::map<QString, QByteArray>& files, const QString& message,
                   const QString& author, QString* error);

    // Pushes the current branch to remote: a remote's name in the repository's configuration
    // or a URL or path. False with the reason.
    bool Push(const QString& remote, QString* error);

private:
    BackupRepository(git_repository* repo, QString workDir);
    git_repository* mRepo;
    QString mWorkDir;
};

// The last libgit2 error as text.
QString GitErrorText();

} // namespace quarvelta
