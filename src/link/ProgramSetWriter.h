#pragma once
// Replacing a program file set (.hex, .lcf, .rev) as one unit: after a stop at any moment, the
// next load of the set finds the whole old set or the whole new one, never a mix.
//
// The new files are written to temporaries beside the old ones, and a copy of each old file is
// kept the same way. Then a commit record beside the set names them all, and only then are the
// files renamed into place, the revision file last. The record goes once every file is in
// place. A load that finds a record settles it before it reads anything: a complete record is
// carried out to the end (or, when a rename cannot be done, the old files are put back); an
// incomplete one (the writer stopped while writing it) means that nothing was renamed yet, and
// the temporaries go. The writer holds the record locked while it works, so that another
// running instance waits for it instead of settling a replacement that is still going on.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace quarvelta {

struct ProgramSetFile {
    QString path;
    QByteArray content;
};

// A test's say at each change of a name during the commit (the removal of the old revision
// file, each rename): go on, fail there as a failing rename would, or stop there as a program
// killed at that moment would (nothing more is done, nothing is cleaned up).
enum class CommitStep { Go, Fail, Stop };
using CommitHook = std::function<CommitStep(const QString& path)>;

// Replaces the files (the revision file last of them) with the record at recordPath; a record
// left there is settled first. False with the reason in `error`; the old set is then as it was
// (or, where not even that could be done, the record stays for the next load to settle).
bool CommitProgramSet(const QString& recordPath, const std::vector<ProgramSetFile>& files,
                      QString& error, const CommitHook& hook = {});

// Settles a replacement of the set's files that was stopped (see above) and removes the stale
// temporaries beside them. True when the set is whole; false with the reason when the record
// cannot be settled now (another program is replacing the set, or the record is foreign or
// cannot be carried out), and then nothing is changed.
bool SettleProgramSet(const QString& recordPath, const QStringList& setFiles, QString& error);

} // namespace quarvelta
