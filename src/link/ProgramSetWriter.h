#pragma once
// Replacing a program file set (.hex, .lcf, .rev) on disk so that no moment pairs a new image
// with the old identity.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace quarvelta {

struct ProgramSetFile {
    QString path;
    QByteArray content;
};

// Writes every file to a temporary beside it first; then removes the old revision file (the
// last of `files`), renames the others into place, and the new revision file last. Stopped
// anywhere on the way, the set has no revision file, which the download refuses. After a
// failure no temporary file is left behind; false with the reason in `error`.
// `beforeRename` (for tests) runs before each rename with the file's path; false stops there
// as a failing rename would.
bool CommitProgramSet(const std::vector<ProgramSetFile>& files, QString& error,
                      const std::function<bool(const QString& path)>& beforeRename = {});

} // namespace quarvelta
