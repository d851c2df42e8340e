// The fleet commands: backup (every controller of a fleet file into a git repository), history
// (a controller's versions there) and restore (a version downloaded into the controller).
#include "cli/CliErrors.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/CliStop.h"

#include "data/ChangeJournal.h"
#include "data/ControllerCompare.h"
#include "data/DataTransfer.h"
#include "data/SetupFile.h"
#include "fleet/BackupRepository.h"
#include "fleet/ControllerRead.h"
#include "fleet/FleetBackup.h"
#include "fleet/FleetFile.h"
#include "link/Clock.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "link/SerialPort.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <memory>
#include <optional>

namespace quarvelta::cli {
namespace {

// Takes "NAME VALUE" or "NAME=VALUE" out of args; nothing when it is not there, and an empty
// value with missing set when the value is.
std::optional<QString> TakeValue(QStringList& args, const QString& name, bool& missing) {
    // The first match wins and one occurrence is taken per call, so a second --repo stays in args
    // and ParseFleetArgs later reports it as an unknown option. From "press-1 --at HEAD~1" the
    // value is HEAD~1 and press-1 is left.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            // The name is the last word, so no value follows. It is removed all the same, or it
            // would be reported as an unknown option; missing tells this case from a value that is
            // really empty.
            if (i + 1 >= args.size()) {
                missing = true;
                args.removeAt(i);
                return QString();
            }
            // Copied out before the removal, which shifts the list. The next word is taken
            // whatever it looks like, even when it starts with --.
            const QString v = args[i + 1];
            args.remove(i, 2);
            return v;
        }
        // The = is part of the match, so --at does not take --attach=x. For --at=HEAD, mid starts
        // at 4 + 1 = 5 and gives HEAD; --at= gives an empty value without setting missing.
        if (args[i].startsWith(name + u'=')) {
            const QString v = args[i].mid(name.size() + 1);
            args.removeAt(i);
            return v;
        }
    }
    return std::nullopt;
}

// What ParseFleetArgs read from the command line. An empty string means the option was not given
// or had an empty value; each command checks the ones it requires itself.
struct FleetArgs {
    QString fleet, repo, at, push;
    // 0 stands for no --jobs and goes on to FleetReadOptions as it is; a number that was given
    // lies between 1 and 256.
    int jobs = 0;
    ExportFormat format = ExportFormat::Text;
};

// The options of the fleet commands that `wanted` lists; what is left of args is the
// positional arguments. An error text when something is wrong.
QString ParseFleetArgs(Session& s, QStringList& args, const QStringList& wanted, FleetArgs& a) {
    // Shared by all the value calls below. TakeValue sets it and does not clear it, so one check
    // after the last call covers every option.
    bool missing = false;
    const auto value = [&](const char* name, QString& out) {
        // An option the command does not want stays in args, where the scan at the end refuses it:
        // history with --at HEAD ends in "unknown option --at".
        if (!wanted.contains(QLatin1String(name)))
            return;
        if (const std::optional<QString> v = TakeValue(args, QLatin1String(name), missing))
            out = *v;
    };
    value("--fleet", a.fleet);
    value("--repo", a.repo);
    value("--at", a.at);
    value("--push", a.push);
    QString jobs;
    value("--jobs", jobs);
    if (missing)
        return QStringLiteral("an option needs a value");
    // 1 and 256 pass; 0, 257 and words that are no whole number are refused. An empty --jobs=
    // counts as not given and leaves the 0.
    if (!jobs.isEmpty()) {
        bool ok = false;
        a.jobs = jobs.toInt(&ok);
        if (!ok || a.jobs < 1 || a.jobs > 256)
            return QStringLiteral("--jobs takes a number from 1 to 256, not \"%1\"").arg(jobs);
    }
    if (wanted.contains(QStringLiteral("--format"))) {
        // ExportFormat also has Csv, which these commands have no output for, so it is refused
        // like a format that could not be read.
        const std::optional<ExportFormat> f = TakeFormat(s, args);
        if (!f || *f == ExportFormat::Csv)
            return QStringLiteral("--format takes text or json");
        a.format = *f;
    }
    // Must come after the known options are taken out: what still starts with -- is unknown to
    // this command or was given twice. A word with a single dash passes as a positional argument.
    for (const QString& arg : args)
        if (arg.startsWith(u"--"))
            return QStringLiteral("unknown option %1").arg(arg);
    // The empty string is the success value; callers test the result with isEmpty().
    return {};
}

// --- backup ---

QString StateWord(BackupState state) {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when BackupState grows. These words go to scripts through the JSON as well as into the
    // table.
    switch (state) {
    case BackupState::Unchanged:
        return QStringLiteral("unchanged");
    case BackupState::Changed:
        return QStringLiteral("changed");
    case BackupState::First:
        return QStringLiteral("first backup");
    case BackupState::NotAnswered:
        return QStringLiteral("not answered");
    }
    return {};
}

// Every key is written even when its value is empty, so a reader of the JSON need not test whether
// it is there. Removing or renaming one changes the format that the details of kBackup describe.
QJsonObject OutcomeJson(const ControllerOutcome& o) {
    QJsonArray changes;
    for (const ValueChange& v : o.changes)
        changes.append(QJsonObject{{QStringLiteral("item"), v.item},
                                   {QStringLiteral("address"), v.address},
                                   {QStringLiteral("meaning"), v.meaning},
                                   {QStringLiteral("before"), v.before},
                                   {QStringLiteral("after"), v.after},
                                   {QStringLiteral("origin"), OriginText(v.origin)}});
    return {{QStringLiteral("name"), o.name},
            {QStringLiteral("state"), StateWord(o.state)},
            {QStringLiteral("summary"), o.summary},
            {QStringLiteral("problem"), o.problem},
            {QStringLiteral("lastBackup"), o.lastBackup},
            {QStringLiteral("programChanged"), o.programChanged},
            {QStringLiteral("programProblem"), o.programProblem},
            {QStringLiteral("changes"), changes}};
}

// Prints one row per controller, in the order of the result, then what became of the commit. The
// names are measured first so that the columns line up.
void PrintTable(Session& s, const BackupResult& r) {
    // 10 is the length of the heading "controller". A longer name widens the column for all rows:
    // press-line-12 makes it 13. The negative field widths below align to the left, and 12 fits
    // the longest state words, "first backup" and "not answered".
    qsizetype width = 10;
    for (const ControllerOutcome& o : r.controllers)
        width = std::max(width, o.name.size());
    s.Out() << QStringLiteral("%1  %2  %3\n")
                   .arg(QStringLiteral("controller"), -width)
                   .arg(QStringLiteral("state"), -12)
                   .arg(QStringLiteral("what"));
    for (const ControllerOutcome& o : r.controllers) {
        QString what = o.state == BackupState::NotAnswered ? o.problem : o.summary;
        // A silent controller keeps its earlier backup, so the row names that commit, cut to 7
        // characters. With an empty lastBackup there is none to name and the problem stands alone.
        if (o.state == BackupState::NotAnswered && !o.lastBackup.isEmpty())
            what += QStringLiteral("; last backup %1 kept").arg(o.lastBackup.left(7));
        // A program problem does not replace the state: the data set can be backed up while the
        // program is not. The separator is left out when there is no text before it.
        if (!o.programProblem.isEmpty())
            what += (what.isEmpty() ? QString() : QStringLiteral("; ")) +
                    QStringLiteral("program not backed up: ") + o.programProblem;
        s.Out() << QStringLiteral("%1  %2  %3\n")
                       .arg(o.name, -width)
                       .arg(StateWord(o.state), -12)
                       .arg(what);
    }
    // Three outcomes: a commit is named, no commit without an error means nothing had changed, and
    // with an error neither line appears, because RunBackup reports it on stderr.
    if (!r.commit.isEmpty())
        s.Out() << QStringLiteral("committed %1\n").arg(r.commit.left(7));
    else if (r.error.isEmpty())
        s.Out() << QStringLiteral("nothing changed: nothing committed\n");
}

// The summary goes to stdout and the silent controllers to stderr in both formats, so stdout holds
// nothing but the JSON document when json is asked for.
void PrintResult(Session& s, const BackupResult& r, ExportFormat format, bool pushed) {
    if (format == ExportFormat::Json) {
        QJsonArray list;
        for (const ControllerOutcome& o : r.controllers)
            list.append(OutcomeJson(o));
        // pushed is false when the push failed and also when none was tried; a script tells them
        // apart by the exit status. commit is the whole id here, not the 7 characters of the
        // table.
        const QJsonObject top{{QStringLiteral("version"), kCliJsonVersion},
                              {QStringLiteral("commit"), r.commit},
                              {QStringLiteral("pushed"), pushed},
                              {QStringLiteral("controllers"), list}};
        s.Out() << QJsonDocument(top).toJson(QJsonDocument::Indented);
    } else {
        PrintTable(s, r);
    }
    // Flushed before stderr is written, so that the table comes before the messages when both
    // streams end in the same terminal.
    s.Out().flush();
    for (const ControllerOutcome& o : r.controllers)
        if (o.state == BackupState::NotAnswered)
            s.Err()
                << QStringLiteral("quarvelta-cli: %1 did not answer: %2\n").arg(o.name, o.problem);
    s.Err().flush();
}

// A progress line over every controller: "press-1 40%  press-2 100%".
class FleetProgress {
public:
    // All controllers are entered at 0 before the first update. The maximum is therefore fixed
    // from the start, instead of growing, and the line falling back, as each one first reports.
    FleetProgress(Session& s, const std::vector<FleetController>& list) : mS(s) {
        for (const FleetController& c : list)
            mDone[c.name] = 0;
    }
    void Update(const QString& name, int done, int total) {
        // A whole percentage, rounded down: 30 of 75 gives 40. A total of 0 counts as complete,
        // which also avoids dividing by zero.
        mDone[name] = total > 0 ? done * 100 / total : 100;
        QStringList parts;
        int sum = 0;
        // QMap iterates in the order of its keys, so each controller keeps its place in the line
        // whichever reports first. With press-1 at 40 and press-2 at 100 the sum is 140 out of
        // 200.
        for (auto it = mDone.cbegin(); it != mDone.cend(); ++it) {
            parts << QStringLiteral("%1 %2%").arg(it.key()).arg(it.value());
            sum += it.value();
        }
        mS.Progress(sum, 100 * mDone.size(), parts.join(QStringLiteral("  ")));
    }

private:
    Session& mS;
    QMap<QString, int> mDone;
};

// Goes from the arguments through the fleet file and repository to the reads, the commit and the
// optional push. The summary is printed before the exit status is chosen, so the table or JSON
// also appears when the commit or the push failed.
int RunBackup(Session& s) {
    QStringList args = s.Opts().args;
    // A flag without a value, so it is taken out here; left in args, ParseFleetArgs would refuse
    // it as unknown. Giving it twice does no harm.
    const bool program = args.removeAll(QStringLiteral("--program")) > 0;
    FleetArgs a;
    const QString error = ParseFleetArgs(s, args,
                                         {QStringLiteral("--fleet"), QStringLiteral("--repo"),
                                          QStringLiteral("--jobs"), QStringLiteral("--push"),
                                          QStringLiteral("--format")},
                                         a);
    // backup takes no positional arguments, so anything left over is a wrong call. The message of
    // a parse error comes before the usage line, and both end in kUsageError.
    if (!error.isEmpty() || !args.isEmpty() || a.fleet.isEmpty() || a.repo.isEmpty()) {
        if (!error.isEmpty())
            Fail(s, error, kUsageError);
        return ShowUsage(s, QStringLiteral("backup"));
    }
    // Read before the repository is opened, so a wrong fleet file ends the run before a missing
    // repository is made.
    const FleetReadResult fleet = ReadFleetFile(a.fleet);
    if (!fleet.fleet)
        return Fail(s, fleet.error);
    QString why;
    // The true differs from the false in OpenExisting: backup makes a repository that is missing,
    // while history and restore need one that exists.
    const std::unique_ptr<BackupRepository> repo = BackupRepository::Open(a.repo, true, &why);
    if (!repo)
        return Fail(s, why);
    FleetProgress progress(s, fleet.fleet->controllers);
    FleetReadOptions options;
    options.programDir = s.Opts().programDir;
    options.jobs = a.jobs;
    options.program = program;
    // The callback holds progress by reference, so progress has to outlive ReadControllers, as it
    // does in this scope.
    options.progress = [&](const QString& name, int done, int total) {
        progress.Update(name, done, total);
    };
    const std::vector<ControllerSnapshot> snaps =
        ReadControllers(fleet.fleet->controllers, options);
    s.ProgressDone();
    // Read after the controllers, so writes journalled while the fleet was being read are in it
    // too. RecordBackup gets it along with the snapshots to tell where a change came from.
    const std::vector<ChangeEntry> journal = ChangeJournal(DefaultChangeJournalPath()).Read();
    const BackupResult r = RecordBackup(*repo, *fleet.fleet, snaps, journal);
    bool pushed = false;
    // A push is tried only for a commit made in this run. When nothing changed, --push has no
    // effect and the run still ends with kBackupUnchanged.
    if (r.error.isEmpty() && !r.commit.isEmpty() && !a.push.isEmpty())
        pushed = repo->Push(a.push, &why);
    PrintResult(s, r, a.format, pushed);
    if (!r.error.isEmpty())
        return Fail(s, QStringLiteral("nothing was committed: ") + r.error);
    // The same conditions as for trying the push, so a push that was not due is not taken for a
    // failed one. why then holds what Push reported.
    if (!a.push.isEmpty() && !r.commit.isEmpty() && !pushed)
        return Fail(s, why);
    // Tested before the commit, so an incomplete run is not hidden by a successful one: with three
    // controllers, one silent and two changed, the changes are committed and the status is 4. A
    // failed commit or push has already returned 1.
    if (!r.AllAnswered())
        return kBackupIncomplete;
    return r.commit.isEmpty() ? kBackupUnchanged : kBackupCommitted;
}

// --- history ---

std::unique_ptr<BackupRepository> OpenExisting(Session& s, const QString& dir) {
    // Prints the reason itself, so a caller that gets null returns kFailed without another
    // message.
    QString why;
    std::unique_ptr<BackupRepository> repo = BackupRepository::Open(dir, false, &why);
    if (!repo)
        Fail(s, why);
    return repo;
}

// Needs exactly one NAME and --repo; it works from the repository alone and opens no link to a
// controller.
int RunHistory(Session& s) {
    QStringList args = s.Opts().args;
    FleetArgs a;
    const QString error =
        ParseFleetArgs(s, args, {QStringLiteral("--repo"), QStringLiteral("--format")}, a);
    if (!error.isEmpty() || args.size() != 1 || a.repo.isEmpty()) {
        if (!error.isEmpty())
            Fail(s, error, kUsageError);
        return ShowUsage(s, QStringLiteral("history"));
    }
    const std::unique_ptr<BackupRepository> repo = OpenExisting(s, a.repo);
    if (!repo)
        return kFailed;
    const std::vector<BackupVersion> versions = repo->History(args[0]);
    // A mistyped name and a controller that was never backed up look the same here: both have no
    // versions, which is a failure, not an empty list.
    if (versions.empty())
        return Fail(s, QStringLiteral("%1 has no backup in %2").arg(args[0], a.repo));
    if (a.format == ExportFormat::Json) {
        QJsonArray list;
        for (const BackupVersion& v : versions)
            list.append(QJsonObject{{QStringLiteral("date"), v.when.toString(Qt::ISODate)},
                                    {QStringLiteral("commit"), v.commit},
                                    {QStringLiteral("author"), v.author},
                                    {QStringLiteral("summary"), v.summary}});
        // The ids are written whole in the JSON and cut to 7 characters in the text below.
        s.Out() << QJsonDocument(QJsonObject{{QStringLiteral("version"), kCliJsonVersion},
                                             {QStringLiteral("controller"), args[0]},
                                             {QStringLiteral("versions"), list}})
                       .toJson(QJsonDocument::Indented);
    } else {
        // The time is printed as History gives it, without conversion; the help text promises UTC.
        for (const BackupVersion& v : versions)
            s.Out() << v.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  "
                    << v.commit.left(7) << "  " << v.summary << '\n';
    }
    s.Out().flush();
    return kDone;
}

// --- restore ---

// The link restore works on: the session's (--device, --port, --simulate), or with --fleet
// the controller's own port and speed from the fleet file.
class RestoreLink {
public:
    explicit RestoreLink(Session& s) : mS(s) {}
    // Closes just the link made here; the session's own is left to the session. It also runs after
    // an Open that failed once mLink was made, so no path of RunRestore has to close it.
    ~RestoreLink() {
        if (mLink)
            mLink->CloseRSComm();
    }
    // A copy would close the same link a second time.
    RestoreLink(const RestoreLink&) = delete;
    RestoreLink& operator=(const RestoreLink&) = delete;

    bool Open(const FleetController* c) {
        // Null means no --fleet was given, and the session brings up its own link. mLink then
        // stays empty, which is how Link() and the destructor know whose link is in use.
        if (c == nullptr)
            return mS.GoOnline();
        mPort = DevicePortOf(*c, mClock);
        mLink = std::make_unique<RSComm>(mS.UserPrompts(), mClock, mS.Opts().programDir);
        bool number = false;
        const int n = c->port.toInt(&number);
        // A port given as a device path such as /dev/ttyUSB0 has no number, so 1 is handed over in
        // its place; the port that is opened is the one passed to OpenRSComm on the next line. The
        // speed comes from the fleet file in both cases.
        mLink->SetPortOverride(number && n >= 1 && n <= 99 ? n : 1, QString::number(c->speed));
        mLink->OpenRSComm(*mPort);
        if (!mLink->OnlineMode)
            mS.Err() << "quarvelta-cli: the target board is not online\n";
        return mLink->OnlineMode;
    }
    // To be called after Open has returned true.
    RSComm& Link() { return mLink ? *mLink : mS.Link(); }

private:
    Session& mS;
    // Members are destroyed from the last to the first, so mLink goes before the port and the
    // clock that were handed to it. Keep this order.
    SteadyClock mClock;
    std::unique_ptr<SerialPort> mPort;
    std::unique_ptr<RSComm> mLink;
};

// The controller's values against the backup's; nothing when they could not be read.
std::optional<CompareResult> CompareWithController(Session& s, RSComm& link, const DataSet& data) {
    // The values read go into a scratch object, so the backup's data stays as it was and can be
    // downloaded afterwards. Side A of the result is the controller and side B the backup.
    modUtility scratch;
    PrepareReadBack(scratch, data, kUploadAll);
    DataTransfer t(link, scratch);
    t.StartUpload(0, kDataCount);
    const DataTransfer::Step step = t.RunToEnd([&] {
        // Tested at each progress step, so a stop signal ends the read through Cancel instead of
        // breaking off an exchange.
        if (StopRequested())
            t.Cancel();
        s.Progress(t.Progress(), kDataItemCount, QStringLiteral("reading the controller"));
    });
    s.ProgressDone();
    // A cancelled or failed read holds just part of the values; comparing it would show
    // differences that are not there.
    if (step != DataTransfer::Step::Finished)
        return std::nullopt;
    return CompareWithReadBack(scratch, t, data);
}

void PrintDifferences(Session& s, const CompareResult& r) {
    for (const ItemDifference& d : r.differences)
        s.Out() << QStringLiteral("%1 %2: controller %3, backup %4\n")
                       .arg(d.addressB.isEmpty() ? d.addressA : d.addressB,
                            d.info.meaning.isEmpty() ? QStringLiteral("-") : d.info.meaning,
                            ValueText(d.valueA), ValueText(d.valueB));
    s.Out() << CompareSummary(r) << '\n';
    s.Out().flush();
}

// Sends the whole data set, not just the values that differ. Once it has begun there is no way
// back: a stop or an error leaves the controller with a mix of old and new values, and the
// messages say so.
int Download(Session& s, RSComm& link, const DataSet& data, const QString& what) {
    modUtility u(s.Opts().programDir);
    u.InitDataSets();
    // Set after InitDataSets, so that the backed-up values are what is sent and not those
    // InitDataSets left there.
    u.gDataSet = data;
    DataTransfer t(link, u);
    if (!t.Start(kDownloadAll))
        return Fail(s, QStringLiteral("nothing to download"));
    const DataTransfer::Step step = t.RunToEnd([&] {
        if (StopRequested())
            t.Cancel();
        s.Progress(t.Progress(), t.Maximum(), QStringLiteral("downloading"));
    });
    s.ProgressDone();
    // Tested before the general case below, because a cancelled transfer is not Finished either. A
    // stop by signal ends with 130, a broken transfer with 1.
    if (step == DataTransfer::Step::Cancelled)
        return Fail(s,
                    QStringLiteral("stopped at item %1: the controller holds part of %2")
                        .arg(t.CurrentItem())
                        .arg(what),
                    kStopped);
    if (step != DataTransfer::Step::Finished)
        return Fail(s, QStringLiteral("the download stopped at item %1: the controller holds part "
                                      "of %2; restore again")
                           .arg(t.CurrentItem())
                           .arg(what));
    s.Out() << QStringLiteral("%1 downloaded\n").arg(what);
    s.Out().flush();
    return kDone;
}

// The set-up file of NAME at REV from the repository; nothing (after the message) when there
// is none.
std::optional<DataSet> BackedUpDataSet(Session& s, const BackupRepository& repo,
                                       const QString& name, const QString& at) {
    QString why;
    // The path inside the repository, with a forward slash as git stores it: press-1 gives
    // press-1/setup.sdt.
    const std::optional<QByteArray> bytes =
        repo.FileAt(at, name + u'/' + QLatin1String(kSetupFileName), &why);
    if (!bytes) {
        Fail(s, why);
        return std::nullopt;
    }
    SdtReadResult r = ParseSetupFile(*bytes);
    // Anything but Valid is refused, so a damaged set-up file ends the command before a link is
    // opened.
    if (r.status != SdtStatus::Valid) {
        Fail(s, QStringLiteral("%1 at %2: %3").arg(name, at, r.why));
        return std::nullopt;
    }
    ResizeToDataCount(r.data);
    return r.data;
}

// Everything that can fail without the controller comes first: the arguments, the fleet file, the
// name in it, the repository and the set-up file. Then the link is opened, the differences are
// shown, the user is asked, and Download writes.
int RunRestore(Session& s) {
    QStringList args = s.Opts().args;
    FleetArgs a;
    const QString error = ParseFleetArgs(
        s, args, {QStringLiteral("--repo"), QStringLiteral("--at"), QStringLiteral("--fleet")}, a);
    if (!error.isEmpty() || args.size() != 1 || a.repo.isEmpty() || a.at.isEmpty()) {
        if (!error.isEmpty())
            Fail(s, error, kUsageError);
        return ShowUsage(s, QStringLiteral("restore"));
    }
    const QString name = args[0];
    // Kept for the whole function, since FindController gives a pointer into it that is used again
    // when the link is opened.
    std::optional<Fleet> fleet;
    if (!a.fleet.isEmpty()) {
        FleetReadResult f = ReadFleetFile(a.fleet);
        if (!f.fleet)
            return Fail(s, f.error);
        fleet = std::move(f.fleet);
        if (FindController(*fleet, name) == nullptr)
            return Fail(s, QStringLiteral("%1 names no controller %2").arg(a.fleet, name));
    }
    const std::unique_ptr<BackupRepository> repo = OpenExisting(s, a.repo);
    if (!repo)
        return kFailed;
    const std::optional<DataSet> data = BackedUpDataSet(s, *repo, name, a.at);
    if (!data)
        return kFailed;
    // Resolve turns a name such as HEAD~1 into the commit it stands for now, so the question and
    // the messages name a definite version.
    const QString what = QStringLiteral("version %1 of %2").arg(repo->Resolve(a.at).left(7), name);
    RestoreLink link(s);
    if (!link.Open(fleet ? FindController(*fleet, name) : nullptr))
        return kFailed;
    const std::optional<CompareResult> diff = CompareWithController(s, link.Link(), *data);
    // Without a comparison the user could not see what would change, so the command ends here
    // instead of asking.
    if (!diff)
        return Fail(s, QStringLiteral("the controller's values could not be read; nothing was "
                                      "downloaded"));
    PrintDifferences(s, *diff);
    // Equal values end with success and without a question, so a script can repeat a restore and
    // it writes nothing the second time.
    if (diff->Equal()) {
        s.Out() << QStringLiteral("the controller holds %1: nothing to download\n").arg(what);
        s.Out().flush();
        return kDone;
    }
    const PromptAnswer answer = s.UserPrompts().Ask(
        QStringLiteral("Download %1 into the controller?").arg(what),
        QString::fromLatin1(kDownloadTitle), PromptIcon::Question, PromptButtons::YesNo);
    // Any answer but Yes ends with status 1, so a script can tell a declined restore from one that
    // was done.
    if (answer != PromptAnswer::Yes)
        return Fail(s, QStringLiteral("nothing was downloaded"));
    return Download(s, link.Link(), *data, what);
}

// The options named here have to match what RunBackup accepts: its list for ParseFleetArgs, plus
// --program, which it takes out itself. The exit statuses in the texts repeat the constants of
// cli/CliErrors.h, and the json paragraph repeats the keys of PrintResult and OutcomeJson.
const CliRegister kBackup({
    .name = QStringLiteral("backup"),
    .usage = QStringLiteral("backup --fleet FILE --repo DIR [--program] [--jobs N] "
                            "[--push REMOTE] [--format text|json]"),
    .summary = QStringLiteral("every controller of a fleet file into a git repository; exit 0 "
                              "nothing changed, 3 committed, 4 some did not answer"),
    .run = RunBackup,
    .details = QStringLiteral(
        "Each controller of the fleet file is read on its own link, those on different ports "
        "at the same time: its identity and its whole data set. Its folder NAME/ in the "
        "repository holds setup.sdt (the set-up file, as File > Save writes it), setup.txt "
        "(one line per value: address, section, meaning, value) and identity.txt. One commit "
        "holds every controller that changed, its message saying what differs per controller "
        "and, per value, whether it was written by this tool (the change journal has the "
        "write) or changed at the machine; nothing is committed when nothing changed. A "
        "controller that does not answer keeps its last backup and is named on stderr. The "
        "repository is made when it is missing. The colour-control passcode goes into no "
        "file.\n"
        "\n"
        "With --program each controller's program is read too, after its data set and as "
        "program-upload reads it, into program.rev, program.hex and (on a configuration "
        "board) program.lcf of its folder; \"program changed\" in the summary when they "
        "differ. The fleet file gives the board type (board-type = \"D\"); a controller "
        "without one, or whose program cannot be uploaded, is backed up without it and the "
        "summary says why.\n"
        "\n"
        "Exit status: 0 every controller backed up and nothing changed, 3 the changes "
        "committed, 4 some controllers did not answer (the others' changes are committed), "
        "1 the fleet file or the repository is wrong, 2 the call is wrong.\n"
        "\n"
        "json: {\"version\": 1, \"commit\", \"pushed\", \"controllers\": [{\"name\", \"state\", "
        "\"summary\", \"problem\", \"lastBackup\", \"programChanged\", \"programProblem\", "
        "\"changes\": [{\"item\", \"address\", "
        "\"meaning\", \"before\", \"after\", \"origin\"}, ...]}, ...]}."),
    .options = {{QStringLiteral("--fleet"), QStringLiteral("FILE"),
                 QStringLiteral("the fleet file (TOML): the controllers and their ports")},
                {QStringLiteral("--repo"), QStringLiteral("DIR"),
                 QStringLiteral("the git repository of the backups")},
                {QStringLiteral("--program"), QString(),
                 QStringLiteral("back up the programs too (of controllers with a board-type)")},
                {QStringLiteral("--jobs"), QStringLiteral("N"),
                 QStringLiteral("ports read at the same time (default: all)")},
                {QStringLiteral("--push"), QStringLiteral("REMOTE"),
                 QStringLiteral("push the branch to REMOTE (a remote's name or a URL) after a "
                                "commit")},
                {QStringLiteral("--format"), QStringLiteral("text|json"),
                 QStringLiteral("the summary as a table (the default) or json")}},
    .examples = {QStringLiteral("backup --fleet /etc/quarvelta/fleet.toml --repo "
                                "/var/lib/quarvelta/backup"),
                 QStringLiteral("backup --fleet fleet.toml --repo backup --push origin"),
                 QStringLiteral("backup --fleet fleet.toml --repo backup --program")},
});

// The json paragraph writes the version as 1, while RunHistory prints kCliJsonVersion; the two
// have to change together.
const CliRegister kHistory({
    .name = QStringLiteral("history"),
    .usage = QStringLiteral("history NAME --repo DIR [--format text|json]"),
    .summary = QStringLiteral("the backed-up versions of a controller: date, commit, summary"),
    .run = RunHistory,
    .details = QStringLiteral(
        "Lists the commits that changed the controller's folder, the newest first, with the "
        "commit message's line about it. Times are UTC.\n"
        "\n"
        "json: {\"version\": 1, \"controller\", \"versions\": [{\"date\", \"commit\", "
        "\"author\", \"summary\"}, ...]}."),
    .options = {{QStringLiteral("--repo"), QStringLiteral("DIR"),
                 QStringLiteral("the git repository of the backups")},
                {QStringLiteral("--format"), QStringLiteral("text|json"),
                 QStringLiteral("text (the default) or json")}},
    .examples = {QStringLiteral("history press-1 --repo /var/lib/quarvelta/backup")},
});

// --yes, --device and --port are missing from the options because they belong to the session and
// stand before the command, as the examples show.
const CliRegister kRestore({
    .name = QStringLiteral("restore"),
    .usage = QStringLiteral("restore NAME --repo DIR --at REV [--fleet FILE]"),
    .summary = QStringLiteral("download a backed-up version of a controller's data set into it"),
    .run = RunRestore,
    .details = QStringLiteral(
        "Reads NAME/setup.sdt at REV (a commit as history lists it, HEAD, HEAD~1, ...), "
        "compares it with the controller and shows what differs, then asks before it "
        "downloads the whole data set (--yes answers in a script). The program in the "
        "controller is left as it is. The controller is the one --device or --port names, or "
        "with --fleet the port the fleet file gives NAME."),
    .options = {{QStringLiteral("--repo"), QStringLiteral("DIR"),
                 QStringLiteral("the git repository of the backups")},
                {QStringLiteral("--at"), QStringLiteral("REV"),
                 QStringLiteral("the version: a commit, HEAD, HEAD~1, ...")},
                {QStringLiteral("--fleet"), QStringLiteral("FILE"),
                 QStringLiteral("take NAME's port and speed from the fleet file")}},
    .examples = {QStringLiteral("--device /dev/ttyUSB0 restore press-1 --repo backup --at "
                                "HEAD~1"),
                 QStringLiteral("--yes restore press-1 --repo backup --at 3f2a9c1 --fleet "
                                "fleet.toml")},
});

} // namespace
} // namespace quarvelta::cli
