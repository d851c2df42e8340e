/*
 * Keeps controller files as versions in a git repository through libgit2. Open hands out the one
 * object that owns the repository handle, and the other methods work on that handle and the
 * absolute work directory stored beside it. Reading goes from a revision to a commit id, then to
 * its tree and the blob or folder in it; History compares folder ids between commits instead of
 * file contents. Commit goes the other way, from work tree to index, tree and commit, and Push
 * sends the branch that HEAD points to. Failures come back as an empty result or false, mostly
 * with a text in the caller's error string.
 */
#include "fleet/BackupRepository.h"

#include "link/AtomicSave.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <git2.h>

#include <functional>

namespace quarvelta {
namespace {

// One libgit2 object, freed with its own function.
template <typename T, void (*Free)(T*)> class Git {
public:
    Git() = default;
    ~Git() {
        if (mP != nullptr)
            Free(mP);
    }
    // A copy would free the same libgit2 object a second time.
    Git(const Git&) = delete;
    Git& operator=(const Git&) = delete;
    // For libgit2's output parameters. An object already held is not freed here, so each wrapper
    // takes one successful result.
    T** Out() { return &mP; }
    T* get() const { return mP; }
    explicit operator bool() const { return mP != nullptr; }

private:
    T* mP = nullptr;
};
using Commit_ = Git<git_commit, git_commit_free>;
using Tree = Git<git_tree, git_tree_free>;
using TreeEntry = Git<git_tree_entry, git_tree_entry_free>;
using Blob = Git<git_blob, git_blob_free>;
using Object = Git<git_object, git_object_free>;
using Index = Git<git_index, git_index_free>;
using Signature = Git<git_signature, git_signature_free>;
using Reference = Git<git_reference, git_reference_free>;
using Remote = Git<git_remote, git_remote_free>;
using Walk = Git<git_revwalk, git_revwalk_free>;

// libgit2 is set up once for the process, before the first repository is opened.
void InitLibrary() {
    // A function-local static is initialised once even when several threads arrive together, so
    // repeated Open calls do not set the library up again.
    static const int once = git_libgit2_init();
    (void)once;
}

// Returns an empty string so that a function whose empty result means failure can store the reason
// and return in one statement. A null error means the caller does not want the reason.
QString Set(QString* error, const QString& text) {
    if (error != nullptr)
        *error = text;
    return {};
}

QString IdText(const git_oid* id) {
    // One character more than the hex digits, for the terminating zero.
    char text[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(text, sizeof text, id);
    return QString::fromLatin1(text);
}

QString SignatureText(const git_signature* s) {
    return QStringLiteral("%1 <%2>").arg(QString::fromUtf8(s->name), QString::fromUtf8(s->email));
}

// The line of a commit message about controller `name`, or its first line.
QString SummaryFor(const QString& message, const QString& name) {
    // For the message "press-1: new\npress-2: old" and the name "press-2", the second line matches
    // and mid(7 + 2) leaves "old". The colon in the prefix keeps "press-1" from matching a line
    // about "press-10".
    const QStringList lines = message.split(u'\n');
    for (const QString& line : lines)
        if (line.startsWith(name + QStringLiteral(": ")))
            return line.mid(name.size() + 2);
    return lines.value(0);
}

// The id of the folder `name` in a commit's tree; false when it has none.
bool FolderId(const git_commit* commit, const QString& name, git_oid& id) {
    Tree tree;
    if (git_commit_tree(tree.Out(), commit) != 0)
        return false;
    const git_tree_entry* e = git_tree_entry_byname(tree.get(), name.toUtf8().constData());
    if (e == nullptr)
        return false;
    // The entry belongs to the tree, which is freed on return, so the id is copied out rather than
    // pointed to.
    id = *git_tree_entry_id(e);
    return true;
}

bool WriteAtomically(const QString& path, const QByteArray& bytes, QString& error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot make the folder of %1").arg(path);
        return false;
    }
    // The steps stop at the first failure, so the target is replaced only after the temporary has
    // been written in full. The folder is synced last, because the rename is a change to the
    // folder and not to the file.
    OwnTemporary tmp(SaveTarget(path));
    return tmp.Create(error) && tmp.Write(bytes, error) && tmp.RenameOnto(path, error) &&
           SyncFolder(QFileInfo(path).absolutePath());
}

// "Name <email>" from the fleet file, the user's git identity, or the user at this computer.
bool MakeSignature(git_repository* repo, const QString& author, Signature& out) {
    if (!author.isEmpty()) {
        const qsizetype lt = author.indexOf(u'<');
        const qsizetype gt = author.lastIndexOf(u'>');
        QString name = author, email;
        // "Shop <a@b>" has lt 5 and gt 9: the name is the first 5 characters trimmed, the email
        // the 3 characters from position 6. Without a proper pair of brackets the whole text is
        // the name and the email stays empty.
        if (lt >= 0 && gt > lt) {
            name = author.left(lt).trimmed();
            email = author.mid(lt + 1, gt - lt - 1).trimmed();
        }
        return git_signature_now(out.Out(), name.toUtf8().constData(),
                                 email.toUtf8().constData()) == 0;
    }
    // Fails when user.name or user.email is not configured, which leads to the made-up identity
    // below.
    if (git_signature_default(out.Out(), repo) == 0)
        return true;
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("quarvelta");
    const QString email = user + u'@' + QSysInfo::machineHostName();
    return git_signature_now(out.Out(), user.toUtf8().constData(), email.toUtf8().constData()) == 0;
}

// Called by libgit2 when the remote asks for a login; allowed is a bit mask of the kinds it
// accepts. The SSH agent needs a user name, so that branch is skipped when the URL gives none.
int Credentials(git_credential** out, const char* /*url*/, const char* user, unsigned int allowed,
                void* /*payload*/) {
    if ((allowed & GIT_CREDENTIAL_SSH_KEY) != 0 && user != nullptr)
        return git_credential_ssh_key_from_agent(out, user);
    if ((allowed & GIT_CREDENTIAL_DEFAULT) != 0)
        return git_credential_default_new(out);
    // Tells libgit2 to go on as if no callback had been set.
    return GIT_PASSTHROUGH;
}

} // namespace

// libgit2 keeps only the latest error of the thread, so call this straight after the failing call,
// before another one can replace the text.
QString GitErrorText() {
    const git_error* e = git_error_last();
    return e != nullptr && e->message != nullptr ? QString::fromUtf8(e->message)
                                                 : QStringLiteral("unknown git error");
}

// Takes ownership of repo, which the destructor frees.
BackupRepository::BackupRepository(git_repository* repo, QString workDir)
    : mRepo(repo), mWorkDir(std::move(workDir)) {}

BackupRepository::~BackupRepository() {
    git_repository_free(mRepo);
}

std::unique_ptr<BackupRepository> BackupRepository::Open(const QString& dir, bool create,
                                                         QString* error) {
    InitLibrary();
    const QString abs = QFileInfo(dir).absoluteFilePath();
    const QByteArray path = QFile::encodeName(abs);
    git_repository* repo = nullptr;
    int rc =
        git_repository_open_ext(&repo, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr);
    // Only "not found" leads to creation. A repository that is there but cannot be opened gives
    // another code and is reported, not initialised again.
    if (rc == GIT_ENOTFOUND && create) {
        if (!QDir().mkpath(abs)) {
            Set(error, QStringLiteral("%1: the folder cannot be made").arg(dir));
            return nullptr;
        }
        rc = git_repository_init(&repo, path.constData(), 0);
    }
    if (rc != 0) {
        Set(error, rc == GIT_ENOTFOUND ? QStringLiteral("%1: no git repository").arg(dir)
                                       : QStringLiteral("%1: %2").arg(dir, GitErrorText()));
        return nullptr;
    }
    // Commit writes its files into a work tree, so a repository without one is refused. No object
    // owns the handle yet, hence the explicit free.
    if (git_repository_is_bare(repo)) {
        git_repository_free(repo);
        Set(error, QStringLiteral("%1: a bare repository has no work tree").arg(dir));
        return nullptr;
    }
    return std::unique_ptr<BackupRepository>(new BackupRepository(repo, abs));
}

QString BackupRepository::Resolve(const QString& revision) const {
    Object obj;
    if (git_revparse_single(obj.Out(), mRepo, revision.toUtf8().constData()) != 0)
        return {};
    Object commit;
    // Peeling follows an annotated tag to its commit. A revision that names a file or a folder has
    // no commit to peel to and gives an empty result.
    if (git_object_peel(commit.Out(), obj.get(), GIT_OBJECT_COMMIT) != 0)
        return {};
    return IdText(git_object_id(commit.get()));
}

bool BackupRepository::HasCommits() const {
    return !Resolve(QStringLiteral("HEAD")).isEmpty();
}

std::optional<QByteArray> BackupRepository::FileAt(const QString& revision, const QString& path,
                                                   QString* error) const {
    const QString id = Resolve(revision);
    git_oid oid;
    Commit_ commit;
    if (id.isEmpty() || git_oid_fromstr(&oid, id.toLatin1().constData()) != 0 ||
        git_commit_lookup(commit.Out(), mRepo, &oid) != 0) {
        Set(error, QStringLiteral("no version \"%1\" in %2").arg(revision, mWorkDir));
        return std::nullopt;
    }
    Tree tree;
    TreeEntry entry;
    Blob blob;
    // The path may run through several folders. The entry found this way is the caller's to free,
    // unlike the one in FolderId. A path that names a folder fails at the blob lookup.
    if (git_commit_tree(tree.Out(), commit.get()) != 0 ||
        git_tree_entry_bypath(entry.Out(), tree.get(), path.toUtf8().constData()) != 0 ||
        git_blob_lookup(blob.Out(), mRepo, git_tree_entry_id(entry.get())) != 0) {
        Set(error, QStringLiteral("%1 is not in version %2").arg(path, revision));
        return std::nullopt;
    }
    // Copies the content before the blob is freed; the explicit length keeps zero bytes inside the
    // file.
    return QByteArray(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                      qsizetype(git_blob_rawsize(blob.get())));
}

std::vector<BackupVersion> BackupRepository::History(const QString& name, QString* error) const {
    std::vector<BackupVersion> out;
    // A repository without commits has an empty history, which is not an error.
    if (!HasCommits())
        return out;
    Walk walk;
    if (git_revwalk_new(walk.Out(), mRepo) != 0 || git_revwalk_push_head(walk.get()) != 0) {
        Set(error, GitErrorText());
        return out;
    }
    // Children come before their parents even when commit times are out of order.
    git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    git_oid id;
    while (git_revwalk_next(&id, walk.get()) == 0) {
        Commit_ c;
        if (git_commit_lookup(c.Out(), mRepo, &id) != 0)
            continue;
        git_oid mine, theirs;
        if (!FolderId(c.get(), name, mine))
            continue;
        Commit_ parent;
        // A commit is left out when its first parent holds the folder with the same id, since
        // equal tree ids mean equal content. If A adds press-1, B changes only press-2 and C
        // changes press-1, the history of press-1 is C, A. A commit with no parent, or whose
        // parent lacks the folder, counts as a change.
        if (git_commit_parentcount(c.get()) > 0 &&
            git_commit_parent(parent.Out(), c.get(), 0) == 0 &&
            FolderId(parent.get(), name, theirs) && git_oid_equal(&mine, &theirs))
            continue;
        BackupVersion v;
        v.commit = IdText(&id);
        v.when = QDateTime::fromSecsSinceEpoch(git_commit_time(c.get()), Qt::UTC);
        v.author = SignatureText(git_commit_author(c.get()));
        v.summary = SummaryFor(QString::fromUtf8(git_commit_message(c.get())), name);
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<QString> BackupRepository::Controllers() const {
    std::vector<QString> out;
    Object obj;
    Tree tree;
    // Also fails before the first commit, when HEAD names nothing yet; the list is then empty.
    if (git_revparse_single(obj.Out(), mRepo, "HEAD^{tree}") != 0 ||
        git_tree_lookup(tree.Out(), mRepo, git_object_id(obj.get())) != 0)
        return out;
    for (size_t i = 0; i < git_tree_entrycount(tree.get()); ++i) {
        const git_tree_entry* e = git_tree_entry_byindex(tree.get(), i);
        if (git_tree_entry_type(e) == GIT_OBJECT_TREE)
            out.push_back(QString::fromUtf8(git_tree_entry_name(e)));
    }
    return out;
}

QString BackupRepository::Commit(const std::map<QString, QByteArray>& files, const QString& message,
                                 const QString& author, QString* error) {
    QString why;
    // Every file is in the work tree before the index is touched, so a failed write ends the call
    // with no commit made.
    for (const auto& [path, bytes] : files)
        if (!WriteAtomically(mWorkDir + u'/' + path, bytes, why))
            return Set(error, why);
    // The index still holds the entries of earlier commits, so the new tree keeps the controllers
    // that are not among these files.
    Index index;
    if (git_repository_index(index.Out(), mRepo) != 0)
        return Set(error, GitErrorText());
    for (const auto& [path, bytes] : files)
        if (git_index_add_bypath(index.get(), path.toUtf8().constData()) != 0)
            return Set(error, GitErrorText());
    git_oid treeId, commitId;
    Tree tree;
    Signature who;
    // Writing the index to disk keeps it in step with the commit; the tree is then built from the
    // same entries.
    if (git_index_write(index.get()) != 0 || git_index_write_tree(&treeId, index.get()) != 0 ||
        git_tree_lookup(tree.Out(), mRepo, &treeId) != 0)
        return Set(error, GitErrorText());
    if (!MakeSignature(mRepo, author, who))
        return Set(error, QStringLiteral("the commit's author: ") + GitErrorText());
    Commit_ parent;
    Object head;
    const bool hasParent = git_revparse_single(head.Out(), mRepo, "HEAD^{commit}") == 0 &&
                           git_commit_lookup(parent.Out(), mRepo, git_object_id(head.get())) == 0;
    // Holds null for the first commit, where the parent count passed below is 0 and the array is
    // not read.
    const git_commit* parents[] = {parent.get()};
    const QByteArray text = message.toUtf8();
    // Naming "HEAD" moves the current branch to the new commit, or creates the branch on the first
    // one.
    if (git_commit_create(&commitId, mRepo, "HEAD", who.get(), who.get(), "UTF-8", text.constData(),
                          tree.get(), hasParent ? 1 : 0, parents) != 0)
        return Set(error, GitErrorText());
    return IdText(&commitId);
}

bool BackupRepository::Push(const QString& remoteName, QString* error) {
    Remote remote;
    const QByteArray name = remoteName.toUtf8();
    // A configured remote name is tried first; anything else is taken as a URL or path, without
    // adding it to the configuration.
    if (git_remote_lookup(remote.Out(), mRepo, name.constData()) != 0 &&
        git_remote_create_anonymous(remote.Out(), mRepo, name.constData()) != 0) {
        Set(error, QStringLiteral("%1: %2").arg(remoteName, GitErrorText()));
        return false;
    }
    Reference head;
    if (git_repository_head(head.Out(), mRepo) != 0) {
        Set(error, GitErrorText());
        return false;
    }
    const QByteArray ref = git_reference_name(head.get());
    // Pushes to the branch of the same name, for example refs/heads/main:refs/heads/main. Without
    // a leading "+" the push is not forced over a remote branch that has diverged.
    const QByteArray refspec = ref + ':' + ref;
    // Points into refspec's buffer, so refspec has to stay alive and unchanged until the push
    // returns.
    char* refspecList[] = {const_cast<char*>(refspec.constData())};
    const git_strarray refspecs = {refspecList, 1};
    git_push_options options;
    git_push_options_init(&options, GIT_PUSH_OPTIONS_VERSION);
    options.callbacks.credentials = Credentials;
    if (git_remote_push(remote.get(), &refspecs, &options) != 0) {
        Set(error, QStringLiteral("push to %1: %2").arg(remoteName, GitErrorText()));
        return false;
    }
    return true;
}

} // namespace quarvelta
