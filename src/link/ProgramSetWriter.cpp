/*
 * Replaces a group of files in three passes: write all temporaries, delete the old last file,
 * rename in the given order. A failure in the first two passes leaves the old files as they were,
 * and one in the third leaves the last file missing.
 */
#include "link/ProgramSetWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace quarvelta {
namespace {

// The file a QSaveFile on this path replaces: a symbolic link is followed to its target.
QString ReplacedFile(const QString& path) {
    QFileInfo fi(path);
    // The limit ends the walk when links point at each other.
    for (int depth = 0; depth < 128 && fi.isSymLink(); ++depth)
        fi.setFile(fi.symLinkTarget());
    return fi.filePath();
}

QString CannotWrite(const QString& path, const QString& why) {
    return QStringLiteral("Cannot write %1: %2").arg(path, why);
}

} // namespace

bool CommitProgramSet(const std::vector<ProgramSetFile>& files, QString& error,
                      const std::function<bool(const QString& path)>& beforeRename) {
    if (files.empty())
        return true;
    // A QSaveFile that is not committed removes its temporary when it goes.
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const ProgramSetFile& f : files) {
        auto s = std::make_unique<QSaveFile>(f.path);
        // Unbuffered, so that a full disk shows up in write(), while the old revision file still
        // exists.
        if (!s->open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            s->write(f.content) != f.content.size()) {
            error = CannotWrite(f.path, s->errorString());
            return false;
        }
        pending.push_back(std::move(s));
    }
    // Removing the path itself would delete only a link and leave the old revision in its target.
    const QString oldRevision = ReplacedFile(files.back().path);
    QFile old(oldRevision);
    if (old.exists() && !old.remove()) {
        error = QStringLiteral("Cannot remove %1: %2").arg(oldRevision, old.errorString());
        return false;
    }
    for (const auto& s : pending) {
        if (beforeRename && !beforeRename(s->fileName())) {
            error = CannotWrite(s->fileName(), QStringLiteral("the replacement was interrupted"));
            return false;
        }
        if (!s->commit()) {
            error = CannotWrite(s->fileName(), s->errorString());
            return false;
        }
    }
    return true;
}

} // namespace quarvelta
