/*
 * Turns the snapshots of a backup run into repository files and at most one commit. RecordBackup
 * builds each answered controller's files with BackupFilesOf, and Compare sets them against the
 * files at HEAD to decide between first, changed and unchanged. The files of first and changed
 * controllers are gathered, and CommitMessage words the commit from the outcomes. The comparison
 * works on exact bytes, so the text builders must give the same output for the same input, or
 * unchanged controllers would be committed again.
 */
#include "fleet/FleetBackup.h"

#include "data/DataSetCompare.h"
#include "data/SetupFile.h"
#include "fleet/BackupRepository.h"
#include "link/LinkTrace.h"

#include <QStringList>

namespace quarvelta {
namespace {

// Limits the summary only: with 7 changes it still says "7 values differ", lists five and ends in
// "...". CommitMessage lists all of them in its details.
constexpr int kValuesInSummary = 5;

// An item beyond the end of the address list answers false instead of reading past it.
bool IsPasscode(const DataSet& d, int item) {
    return size_t(item) < d.Address.size() && TouchesPasscode(d.Address[size_t(item)]);
}

QString Plural(qsizetype n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString Side(const std::optional<int32_t>& v) {
    return ValueText(v);
}

// Lists the differing items from the last backup to this read. The origin is looked up with the
// controller's port, the item's address and new value, and the time from the last backup to the
// end of this read. A null controller gives an empty port.
std::vector<ValueChange> ValueChanges(const FleetController* c, const DataSet& before,
                                      const ControllerSnapshot& now,
                                      const std::vector<ChangeEntry>& journal,
                                      const QDateTime& since) {
    const CompareResult r = CompareDataSets({&before, nullptr}, {&now.data, &now.read});
    std::vector<ValueChange> out;
    for (const ItemDifference& d : r.differences) {
        ValueChange v;
        v.item = d.item;
        // The new side's address is preferred, the old side's fills in when it is empty, and the
        // address in turn stands in for a missing meaning.
        v.address = d.addressB.isEmpty() ? d.addressA : d.addressB;
        v.meaning = d.info.meaning.isEmpty() ? v.address : d.info.meaning;
        v.before = Side(d.valueA);
        v.after = Side(d.valueB);
        v.origin = OriginOf(journal, c != nullptr ? c->port : QString(), v.address, v.after, since,
                            now.readAt);
        out.push_back(std::move(v));
    }
    return out;
}

// One change gives "1 value differs: Colour gain 100 -> 120 (changed at the machine)".
QString ValuesSummary(const std::vector<ValueChange>& changes) {
    QStringList parts;
    for (size_t i = 0; i < changes.size() && i < size_t(kValuesInSummary); ++i) {
        const ValueChange& v = changes[i];
        parts << QStringLiteral("%1 %2 -> %3 (%4)")
                     .arg(v.meaning, v.before, v.after, OriginText(v.origin));
    }
    if (changes.size() > size_t(kValuesInSummary))
        parts << QStringLiteral("...");
    return Plural(qsizetype(changes.size()), "value differs", "values differ") +
           QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// The identity lines that differ: "program revision 10 -> 11".
QString IdentitySummary(const QByteArray& before, const QByteArray& now) {
    // Lines are paired by position, which relies on IdentityText writing the same lines in the
    // same order. A line inserted there would be compared with a different one from an older
    // backup.
    const QStringList a = QString::fromUtf8(before).split(u'\n');
    const QStringList b = QString::fromUtf8(now).split(u'\n');
    QStringList parts;
    for (qsizetype i = 0; i < b.size(); ++i) {
        // value() gives an empty string past the end, so an older text with fewer lines is no
        // error.
        const QString old = a.value(i);
        // The final line end leaves an empty last element after the split, which is skipped here.
        if (old == b[i] || b[i].isEmpty())
            continue;
        // For "program revision: 11" the label is the part before ": ". The old value is cut at
        // the same offset, as both lines start with the same label.
        const qsizetype colon = b[i].indexOf(QStringLiteral(": "));
        parts << QStringLiteral("%1 %2 -> %3")
                     .arg(b[i].left(colon), old.mid(colon + 2), b[i].mid(colon + 2));
    }
    if (parts.isEmpty())
        return QStringLiteral("the set-up file's version key changed");
    return QStringLiteral("identity changed: ") + parts.join(QStringLiteral(", "));
}

// Whether every file of `files` that isProgram selects is in the last backup as it is now.
bool SameAsLast(const BackupRepository& repo, const QString& folder,
                const std::map<QString, QByteArray>& files, bool program) {
    // When no file is selected the answer is true, so a run without program files does not count
    // as a program change. A file absent from the last backup compares as different.
    bool same = true;
    for (const auto& [name, bytes] : files)
        if (name.startsWith(QLatin1String("program.")) == program)
            same = same && repo.FileAt(QStringLiteral("HEAD"), folder + name) == bytes;
    return same;
}

// Sets the outcome of a controller that answered, from its last backup.
void Compare(const BackupRepository& repo, const FleetController* c, const ControllerSnapshot& s,
             const std::map<QString, QByteArray>& files, const std::vector<ChangeEntry>& journal,
             ControllerOutcome& o) {
    const std::vector<BackupVersion> history = repo.History(s.name);
    // The first history entry is taken as the last backup; its time also starts the period in
    // which value changes are looked up.
    o.lastBackup = history.empty() ? QString() : history.front().commit;
    const QString folder = s.name + u'/';
    std::optional<QByteArray> sdt;
    if (!history.empty())
        sdt = repo.FileAt(QStringLiteral("HEAD"), folder + QLatin1String(kSetupFileName));
    const SdtReadResult last = sdt ? ParseSetupFile(*sdt) : SdtReadResult{};
    // Worked out before the first-backup case returns, because that summary mentions the program
    // too.
    o.programChanged = !SameAsLast(repo, folder, files, true);
    // A stored set-up file that does not parse as valid is treated like a missing one: there are
    // no old values to compare, so the controller is recorded as a first backup.
    if (last.status != SdtStatus::Valid) {
        o.state = BackupState::First;
        o.summary =
            QStringLiteral("first backup, %1").arg(Plural(kDataItemCount, "value", "values"));
        if (o.programChanged)
            o.summary += QStringLiteral(" and the program");
        return;
    }
    const bool dataSame = SameAsLast(repo, folder, files, false);
    if (dataSame && !o.programChanged) {
        o.state = BackupState::Unchanged;
        return;
    }
    o.state = BackupState::Changed;
    // last is const, so the resizing is done on a copy.
    DataSet before = last.data;
    ResizeToDataCount(before);
    o.changes = ValueChanges(c, before, s, journal, history.front().when);
    QStringList parts;
    if (!o.changes.empty())
        parts << ValuesSummary(o.changes);
    else if (!dataSame)
        parts << IdentitySummary(
            repo.FileAt(QStringLiteral("HEAD"), folder + QLatin1String(kIdentityName))
                .value_or(QByteArray()),
            files.at(QLatin1String(kIdentityName)));
    if (o.programChanged)
        parts << QStringLiteral("program changed");
    // Both kinds of change together read "1 value differs: ...; program changed".
    o.summary = parts.join(QStringLiteral("; "));
}

// Builds the message from all outcomes of the run. Changed and first controllers get a summary
// line each, and the details below hold the single values, program problems and controllers not
// read.
QString CommitMessage(const std::vector<ControllerOutcome>& outcomes) {
    QStringList changed, lines, details;
    for (const ControllerOutcome& o : outcomes) {
        if (o.state == BackupState::Changed || o.state == BackupState::First) {
            changed << o.name;
            lines << o.name + QStringLiteral(": ") + o.summary;
            for (const ValueChange& v : o.changes)
                details << QStringLiteral("%1: %2 %3: %4 -> %5, %6")
                               .arg(o.name, v.address, v.meaning, v.before, v.after,
                                    OriginText(v.origin));
        }
        // This also covers unchanged controllers. One that did not answer is reported by the next
        // case instead.
        if (!o.programProblem.isEmpty() && o.state != BackupState::NotAnswered)
            details << QStringLiteral("%1's program was not backed up: %2")
                           .arg(o.name, o.programProblem);
        if (o.state == BackupState::NotAnswered) {
            details << QStringLiteral("%1 was not read, its last backup is kept: %2")
                           .arg(o.name, o.problem);
        }
    }
    QString text;
    // With a single changed controller its own summary line serves as the subject. With two or
    // more a heading such as "Backup: press1, press2 changed" comes first, followed by a blank
    // line.
    if (changed.size() > 1)
        text = QStringLiteral("Backup: %1 changed\n\n").arg(changed.join(QStringLiteral(", ")));
    text += lines.join(u'\n') + u'\n';
    if (!details.isEmpty())
        text += u'\n' + details.join(u'\n') + u'\n';
    return text;
}

} // namespace

// Works on its own copy, so the caller's data set keeps its values.
DataSet WithoutPasscode(DataSet data) {
    for (size_t i = 0; i < data.Value.size(); ++i)
        if (IsPasscode(data, int(i)))
            data.Value[i] = 0;
    return data;
}

QByteArray SetupText(const DataSet& data) {
    QString text;
    // Stops at the shorter of the two lists, and items without an address get no line.
    for (size_t i = 0; i < data.Value.size() && i < data.Address.size(); ++i) {
        if (data.Address[i].isEmpty())
            continue;
        const ItemInfo info = DataItem(int(i));
        const QString value =
            IsPasscode(data, int(i)) ? QStringLiteral("****") : QString::number(data.Value[i]);
        // Address and section are padded on the right to six characters, so the columns line up.
        // An item without a meaning is shown by its number, such as "item 12".
        text += QStringLiteral("%1 %2 %3 = %4\n")
                    .arg(data.Address[i], -6)
                    .arg(SectionWord(SectionOf(int(i))), -6)
                    .arg(info.meaning.isEmpty() ? QStringLiteral("item %1").arg(i) : info.meaning,
                         value);
    }
    return text.toUtf8();
}

// IdentitySummary splits this text again at line ends and ": ", so a change of format has to be
// made in both places.
QByteArray IdentityText(const ControllerSnapshot& s) {
    QString text;
    text += QStringLiteral("program ident: %1\n").arg(s.board.programIdent.trimmed());
    text += QStringLiteral("program revision: %1\n").arg(s.board.programRevision);
    text += QStringLiteral("program checksum: %1\n").arg(s.board.programChecksum);
    text += QStringLiteral("firmware revision: %1\n").arg(s.board.firmwareRevision);
    return text.toUtf8();
}

std::map<QString, QByteArray> BackupFilesOf(const ControllerSnapshot& snap) {
    // Blanked once here, ahead of both the set-up file and its text form.
    const DataSet data = WithoutPasscode(snap.data);
    std::map<QString, QByteArray> files = {
        {QLatin1String(kSetupFileName), SerializeSetupFile(data)},
        {QLatin1String(kSetupTextName), SetupText(data)},
        {QLatin1String(kIdentityName), IdentityText(snap)}};
    // insert() keeps entries already present, so a program file could not replace one of the three
    // files above.
    files.insert(snap.program.begin(), snap.program.end());
    return files;
}

QString OriginText(ChangeOrigin origin) {
    return origin == ChangeOrigin::Tool ? QStringLiteral("written by this tool")
                                        : QStringLiteral("changed at the machine");
}

// A first backup counts as a change. An empty run has none.
bool BackupResult::AnyChanged() const {
    for (const ControllerOutcome& o : controllers)
        if (o.state == BackupState::Changed || o.state == BackupState::First)
            return true;
    return false;
}

// True for an empty run, since no controller failed to answer.
bool BackupResult::AllAnswered() const {
    for (const ControllerOutcome& o : controllers)
        if (o.state == BackupState::NotAnswered)
            return false;
    return true;
}

BackupResult RecordBackup(BackupRepository& repo, const Fleet& fleet,
                          const std::vector<ControllerSnapshot>& snaps,
                          const std::vector<ChangeEntry>& journal) {
    BackupResult r;
    std::map<QString, QByteArray> toCommit;
    for (const ControllerSnapshot& s : snaps) {
        ControllerOutcome o;
        o.name = s.name;
        // The outcome keeps its initial state NotAnswered. No files are gathered for it, so the
        // commit leaves its folder alone.
        if (!s.answered) {
            o.problem = s.problem;
            const std::vector<BackupVersion> h = repo.History(s.name);
            o.lastBackup = h.empty() ? QString() : h.front().commit;
            r.controllers.push_back(std::move(o));
            continue;
        }
        o.programProblem = s.programProblem;
        const std::map<QString, QByteArray> files = BackupFilesOf(s);
        Compare(repo, FindController(fleet, s.name), s, files, journal, o);
        // All files of the controller are added, also those that did not change, under keys such
        // as "press1/setup.sdt".
        if (o.state == BackupState::Changed || o.state == BackupState::First)
            for (const auto& [name, bytes] : files)
                toCommit[s.name + u'/' + name] = bytes;
        r.controllers.push_back(std::move(o));
    }
    // Returning here leaves commit and error empty, which tells "nothing to do" from a failed
    // write.
    if (toCommit.empty())
        return r;
    r.commit = repo.Commit(toCommit, CommitMessage(r.controllers), fleet.author, &r.error);
    return r;
}

} // namespace quarvelta
