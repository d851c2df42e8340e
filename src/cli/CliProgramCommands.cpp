// Board identity, program download and upload, and the PLS channel operations.
#include "cli/CliErrors.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/CliStop.h"

#include "link/BoardSummary.h"
#include "link/ExactAddress.h"
#include "link/PlsLink.h"
#include "link/ProgramTransfer.h"
#include "link/ProgramVerify.h"
#include "link/RSComm.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>

#include <optional>

namespace quarvelta::cli {
namespace {

// A whole number in digits within 0..max (the link's 16-bit quantities and byte channels):
// no sign, space or point, so that the number sent is the one typed.
std::optional<int> Number(const QString& text, int max) {
    // The limit is cast to unsigned, so max must not be negative. A result no larger than max then
    // fits an int: "65535" passes a limit of 65535, and "70000" gives nothing.
    const std::optional<uint64_t> v = WholeNumber(text, uint64_t(max));
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// Nothing is printed when any of it could not be read, in any format: a part of it read as 0
// would pass for a value.
int RunBoard(Session& s) {
    QStringList args = s.Opts().args;
    // TakeFormat removes the option from the copied list, so any word still there is a stray
    // argument and leads to the usage text before the port is opened.
    const std::optional<ExportFormat> format = TakeFormat(s, args);
    if (!format || !args.isEmpty())
        return ShowUsage(s, QStringLiteral("board"));
    if (!s.GoOnline())
        return kFailed;
    QString problem;
    // The summary arrives whole or not at all, with the reason in problem; no field needs a check
    // of its own below.
    const std::optional<BoardSummary> board = ReadBoardSummary(s.Link(), &problem);
    if (!board)
        return Fail(s, problem);
    if (*format != ExportFormat::Text) {
        Records r;
        // No listKey is set, so the single record's fields are merged into the top level of the
        // JSON object instead of standing in an array.
        r.columns = {QStringLiteral("firmwareRevision"), QStringLiteral("faultCode"),
                     QStringLiteral("faultDescription"), QStringLiteral("programIdent"),
                     QStringLiteral("programRevision"),  QStringLiteral("programChecksum")};
        // Revision and checksum go through ReadValue and become numbers where their text is one;
        // the ident is passed on as it is.
        r.records << QJsonObject{
            {QStringLiteral("firmwareRevision"), board->firmwareRevision},
            {QStringLiteral("faultCode"), board->faultCode},
            {QStringLiteral("faultDescription"), board->faultDescription},
            {QStringLiteral("programIdent"), board->programIdent},
            {QStringLiteral("programRevision"), ReadValue(board->programRevision)},
            {QStringLiteral("programChecksum"), ReadValue(board->programChecksum)}};
        WriteRecords(s, *format, r);
        return kDone;
    }
    QTextStream& out = s.Out();
    // The description stands on a line without a label, and the numeric fault code appears only in
    // the CSV and JSON forms.
    out << "Firmware revision: " << board->firmwareRevision << '\n'
        << board->faultDescription << '\n'
        << "Program ident:     " << board->programIdent << '\n'
        << "Program revision:  " << board->programRevision << '\n'
        << "Program checksum:  " << board->programChecksum << '\n';
    out.flush();
    return kDone;
}

// Stopped is kept for a cancel that a stop signal asked for; a cancel without one counts as
// Failed. The callers word the stop message themselves, because what it leaves behind differs
// between download, verify and upload.
enum class TransferEnd { Finished, Stopped, Failed };

// Runs a program transfer to the end, with the record being moved on the session's progress
// bar. A stop signal cancels it before its next step: the transfer's own clean stop (the
// board out of program-load mode, no file written). A failure the link showed no message for
// is said here.
TransferEnd RunTransfer(Session& s, ProgramTransfer& transfer) {
    // Nothing else holds the link between two steps here, so every Next() takes one.
    while (!transfer.Ended()) {
        // Cancel does not leave the loop: Next still has to run until Ended, because those steps
        // carry out the clean stop. Breaking out here would skip them.
        if (StopRequested())
            transfer.Cancel();
        // Progress is reported only when the coming step moves a record, so other steps leave the
        // bar as it was.
        if (transfer.RecordNext())
            s.Progress(transfer.RecordsDone(), transfer.RecordsTotal(), transfer.ProgressText());
        transfer.Next();
    }
    // The bar is closed before any message or result line is printed, by this function or by its
    // caller.
    s.ProgressDone();
    // Finished is tested first, so a signal that arrives too late to prevent completion does not
    // turn a complete transfer into a stopped one.
    if (transfer.Result() == ProgramTransfer::Step::Finished)
        return TransferEnd::Finished;
    if (transfer.Result() == ProgramTransfer::Step::Cancelled && StopRequested())
        return TransferEnd::Stopped;
    if (!transfer.EndReason().isEmpty())
        Fail(s, transfer.EndReason());
    return TransferEnd::Failed;
}

// What a download stopped by a signal has left in the board; kStopped.
int DownloadStopped(Session& s, const ProgramTransfer& download) {
    // The count decides what the board is left with: 12 of 80 records sent means an incomplete
    // program, while 0 means the old one was not touched.
    const int done = download.RecordsDone();
    QString text =
        done > 0 ? QStringLiteral("stopped at record %1 of %2; the board holds no complete program")
                       .arg(done)
                       .arg(download.RecordsTotal())
                 : QStringLiteral("stopped before any record was sent; the board keeps the "
                                  "program it had");
    // The flag is read after the cancel steps have run, so nothing else may use the link between
    // RunTransfer and this test.
    if (s.Link().CommError)
        text += QStringLiteral(" (the board did not answer while the download was being "
                               "stopped: it may still be in program-load mode)");
    return Fail(s, text, kStopped);
}

// The read-back of what the download sent: kDone, or the status after the verify's own
// message.
int RunVerify(Session& s, const ProgramDownload& download) {
    RSComm& link = s.Link();
    // The plan is built from the download object itself, which must therefore have finished and
    // still be alive; RunProgramDownload keeps it as a local until this returns.
    ProgramVerify verify(link, ProgramVerify::PlanAfter(download, link));
    QElapsedTimer clock;
    clock.start();
    const TransferEnd end = RunTransfer(s, verify);
    // A stop here differs from one in the download, since the program has already been sent in
    // full; only the comparison is incomplete.
    if (end == TransferEnd::Stopped)
        return Fail(s,
                    QStringLiteral("the verify was stopped at record %1 of %2; the board holds "
                                   "the downloaded program, checked only in part")
                        .arg(verify.RecordsDone())
                        .arg(verify.RecordsTotal()),
                    kStopped);
    if (end != TransferEnd::Finished)
        return kFailed;
    // The clock counts milliseconds, so 12340 is shown as 12.3 s. It starts after the plan is made
    // and covers the transfer steps alone.
    s.Out() << QStringLiteral("verified %1 bytes in %2 s\n")
                   .arg(verify.Outcome().compared)
                   .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
    s.Out().flush();
    return kDone;
}

int RunProgramDownload(Session& s) {
    QStringList args = s.Opts().args;
    // The flag may stand before or after the file name, and repeating it has no further effect.
    const bool verify = args.removeAll(QStringLiteral("--verify")) > 0;
    // A remaining word that begins with two dashes is taken for an unknown option, not a file. A
    // file with such a name can still be given with a path in front, as in ./--x.kdx.
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return ShowUsage(s, QStringLiteral("program-download"));
    // The existence test only chooses the wording: a missing file gets a plain message, and a file
    // that exists but cannot be used gets the specific problem.
    if (const std::optional<QString> problem = ReadSourceProblem(args[0]))
        return Fail(s, QFileInfo::exists(args[0])
                           ? *problem
                           : QStringLiteral("%1: no such program file").arg(args[0]));
    RSComm& link = s.Link();
    // The file set is loaded and validated before GoOnline, so a broken set ends the command
    // without the port being opened or the board put into load mode.
    link.DownloadFile(args[0]);
    if (!link.ValidProgram())
        return Fail(s, QStringLiteral("%1: the program file set is not valid").arg(args[0]));
    if (!s.GoOnline())
        return kFailed;
    ProgramDownload transfer(link);
    const TransferEnd end = RunTransfer(s, transfer);
    // This is reported however the transfer ended, ahead of the branches below, so a problem in
    // the HEX file is named beside a stop or failure too.
    if (!link.ProgramFileProblem().isEmpty())
        s.Err() << "quarvelta-cli: HEX file " << QDir::toNativeSeparators(link.ProgramHexFile())
                << ": " << link.ProgramFileProblem() << '\n';
    s.Err().flush();
    if (end == TransferEnd::Stopped)
        return DownloadStopped(s, transfer);
    if (end != TransferEnd::Finished)
        return kFailed;
    s.Out() << "downloaded " << link.TransferRecordsDone() << " records\n";
    s.Out().flush();
    // The verify's status becomes that of the command, so a download can print its record count
    // and still end in failure when the read-back does not succeed.
    return verify ? RunVerify(s, transfer) : kDone;
}

int RunProgramUpload(Session& s) {
    const QStringList& args = s.Opts().args;
    if (args.size() != 1)
        return ShowUsage(s, QStringLiteral("program-upload"));
    // The board type comes from an existing program file of the set.
    if (const std::optional<QString> problem = ReadSourceProblem(args[0]))
        return Fail(s, QFileInfo::exists(args[0])
                           ? *problem
                           : QStringLiteral("%1: no such program file (it names the board type)")
                                 .arg(args[0]));
    // The file set is named to the link before going online, and upload mode is switched on before
    // the transfer object is made; keep this order.
    RSComm& link = s.Link();
    link.UploadFile(args[0]);
    if (!s.GoOnline())
        return kFailed;
    link.InUploadMode(true);
    ProgramUpload transfer(link);
    const TransferEnd end = RunTransfer(s, transfer);
    // The two texts differ only in whether any record had been read. Both say that no file was
    // written, which rests on the transfer's clean stop in RunTransfer.
    if (end == TransferEnd::Stopped)
        return Fail(s,
                    transfer.RecordsDone() > 0
                        ? QStringLiteral("stopped at record %1 of %2; no file was written")
                              .arg(transfer.RecordsDone())
                              .arg(transfer.RecordsTotal())
                        : QStringLiteral("stopped before any record was read; no file was "
                                         "written"),
                    kStopped);
    if (end != TransferEnd::Finished)
        return kFailed;
    s.Out() << "uploaded " << link.TransferRecordsDone() << " records\n";
    s.Out().flush();
    return kDone;
}

// --- pls SUBCOMMAND ---

int Outcome(Session& s, bool ok, const char* what) {
    // Turns a PLS call's true or false into an exit status. The same words serve both messages:
    // "pulse train failed" and "pulse train: done".
    if (!ok)
        return Fail(s, QStringLiteral("%1 failed").arg(QLatin1String(what)));
    s.Out() << what << ": done\n";
    s.Out().flush();
    return kDone;
}

int PlsWord(Session& s, const QString& which) {
    PlsLink link(s.Link());
    // The last branch takes any name that is not one of the first three, so callers must pass only
    // scale, offset, pos or rpm.
    const QString v = which == u"scale"    ? link.PLSScaleFactor()
                      : which == u"offset" ? link.PLSOffset()
                      : which == u"pos"    ? link.PLSPos()
                                           : link.PLSRpm();
    // The text -9999 marks a missing answer and is not a value. It is compared after trimming, as
    // the link's text may carry spaces around it.
    if (v.trimmed() == u"-9999")
        return Fail(s, QStringLiteral("no answer from the PLS board"));
    s.Out() << v.trimmed() << '\n';
    s.Out().flush();
    return kDone;
}

int PlsConfigUpload(Session& s) {
    const std::vector<int> values = PlsLink(s.Link()).PLSConfigUpload();
    // The returned vector does not itself show a failure, so the link's error flag is checked
    // before any of it is printed.
    if (s.Link().CommError)
        return Fail(s, QStringLiteral("no answer from the PLS board"));
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    s.Out() << texts.join(u' ') << '\n';
    s.Out().flush();
    return kDone;
}

// Parses the numbers of a subcommand; channels are bytes, everything else a 16-bit quantity.
std::optional<std::vector<int>> Numbers(const QStringList& texts, bool firstIsChannel) {
    // An empty list gives an empty vector, not a missing result, so subcommands without numbers
    // pass. One bad text rejects the whole list.
    std::vector<int> r;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The lower limit applies to the first number alone: in "single 3 100 200" the 3 may go up
        // to 255, the 100 and 200 up to 65535.
        const std::optional<int> v = Number(texts[i], firstIsChannel && i == 0 ? 255 : 65535);
        if (!v)
            return std::nullopt;
        r.push_back(*v);
    }
    return r;
}

int RunPls(Session& s) {
    QStringList args = s.Opts().args;
    if (args.isEmpty())
        return ShowUsage(s, QStringLiteral("pls"));
    const QString sub = args.takeFirst();
    // The flag is removed before the numbers are parsed and counted; left in the list, it would be
    // refused as a number.
    const bool clear = args.removeAll(QStringLiteral("--clear")) > 0;
    // What a subcommand accepts: how many numbers must follow it and whether the first is a
    // channel, which limits that one to a byte.
    struct Shape {
        const char* name;
        qsizetype count; // numbers after the subcommand; -1: any
        bool channel;
    };
    // Counting is done from this table: config-download takes 25 numbers, the scale and 24 values.
    // A new subcommand needs an entry here and a branch below.
    static const Shape kShapes[] = {{"scale", 0, false},        {"offset", 0, false},
                                    {"pos", 0, false},          {"rpm", 0, false},
                                    {"single", 3, true},        {"pulse", 4, true},
                                    {"clear", 1, true},         {"recall", 1, true},
                                    {"set-offset", 1, false},   {"config-download", 25, false},
                                    {"config-upload", 0, false}};
    const Shape* shape = nullptr;
    for (const Shape& k : kShapes)
        if (sub == QLatin1String(k.name))
            shape = &k;
    // The shape may still be null here, hence the guard; an unknown subcommand is rejected only in
    // the next condition.
    const std::optional<std::vector<int>> n = Numbers(args, shape && shape->channel);
    // The null test must come first, as the count is read through the pointer. --clear with
    // anything but single is refused instead of being ignored.
    if (!shape || args.size() != shape->count || !n || (clear && sub != u"single"))
        return ShowUsage(s, QStringLiteral("pls"));
    if (!s.GoOnline())
        return kFailed;
    PlsLink link(s.Link());
    // The size equals the shape's count from here on, which is what makes the fixed indexes v[0]
    // to v[3] below valid.
    const std::vector<int>& v = *n;
    // Of the subcommands without numbers, all but config-upload print one value. Another one added
    // to the table would land in PlsWord and print the rpm unless it is excepted here.
    if (shape->count == 0 && sub != u"config-upload")
        return PlsWord(s, sub);
    if (sub == u"config-upload")
        return PlsConfigUpload(s);
    if (sub == u"single")
        return Outcome(s, link.SingleSetpoint(v[0], v[1], v[2], clear), "single setpoint");
    if (sub == u"pulse")
        return Outcome(s, link.PulseTrain(v[0], v[1], v[2], v[3]), "pulse train");
    if (sub == u"clear")
        return Outcome(s, link.ClearPLSChan(v[0]), "clear channel");
    if (sub == u"set-offset")
        return Outcome(s, link.SetPLSOffset(v[0]), "set offset");
    // The command line puts the scale first but the call takes it last, so the values from the
    // second on are copied out and v[0] follows them.
    if (sub == u"config-download")
        return Outcome(s, link.PLSConfigDownload(std::vector<int>(v.begin() + 1, v.end()), v[0]),
                       "configuration download");
    // Only recall is left at this point, without a test of its own; a table entry with numbers but
    // no branch above would be run as a recall.
    if (!link.RecallChannel(v[0]))
        return Fail(s, QStringLiteral("recall of channel %1 failed (state %2)")
                           .arg(v[0])
                           .arg(link.ChannelRecallState()));
    // State and position are read from the same PlsLink object that made the recall, so they
    // belong to that call.
    s.Out() << "state " << link.ChannelRecallState() << " position " << link.ChannelRecallPos()
            << '\n';
    s.Out().flush();
    return kDone;
}

// The field names in the details repeat the column names in RunBoard, which other programs rely
// on; rename them in both places or in neither.
const CliRegister kBoard({
    .name = QStringLiteral("board"),
    .usage = QStringLiteral("board [--format text|csv|json]"),
    .summary = QStringLiteral("firmware revision, fault code and the program identity in the "
                              "board"),
    .run = RunBoard,
    .details = QStringLiteral(
        "Nothing is printed when any of it could not be read (exit status 1).\n"
        "\n"
        "json: {\"version\": 1, \"firmwareRevision\", \"faultCode\", \"faultDescription\", "
        "\"programIdent\", \"programRevision\", \"programChecksum\"}; csv: the same fields as "
        "columns, one line."),
    .options = {{QStringLiteral("--format"), QStringLiteral("text|csv|json"),
                 QStringLiteral("text (the default), csv or json: see below")}},
    .examples = {QStringLiteral("--device /dev/ttyUSB0 board"),
                 QStringLiteral("--simulate board --format json")},
});
// RunProgramDownload looks for --verify itself, so this option entry only documents the flag; a
// change of its name has to be made in both places.
const CliRegister kDownload({
    .name = QStringLiteral("program-download"),
    .usage = QStringLiteral("program-download FILE.kdx [--verify]"),
    .summary = QStringLiteral("load the program file set (.kdx .rev .hex [.lcf]) into the board"),
    .run = RunProgramDownload,
    .details = QStringLiteral("FILE.kdx names the set's other files; they are checked before "
                              "anything is sent. Ctrl+C stops the download after the record in "
                              "progress and takes the board out of program-load mode (exit "
                              "status 130); the board then holds no complete program."),
    .options = {{QStringLiteral("--verify"), QString(),
                 QStringLiteral("read back every byte sent and compare")}},
    .examples = {QStringLiteral("--device /dev/ttyUSB0 program-download ZOR.kdx --verify")},
});
// No options are taken: RunProgramUpload wants exactly one argument, and any further word brings
// up the usage text.
const CliRegister kUpload({
    .name = QStringLiteral("program-upload"),
    .usage = QStringLiteral("program-upload FILE.kdx"),
    .summary = QStringLiteral("read the board's program into the .rev .hex [.lcf] files that "
                              "FILE.kdx names"),
    .run = RunProgramUpload,
    .details = QStringLiteral("FILE.kdx must exist: it names the board type and the files."),
    .examples = {QStringLiteral("--device /dev/ttyUSB0 program-upload ZOR.kdx")},
});
// The subcommand list mirrors the table in RunPls by hand. SCALE with V1 to V24 makes the 25
// numbers counted there, and CHAN marks the entries whose first number is limited to 255.
const CliRegister kPls({
    .name = QStringLiteral("pls"),
    .usage = QStringLiteral("pls SUBCOMMAND [ARGS...]"),
    .summary = QStringLiteral("PLS board: scale|offset|pos|rpm, single, pulse, clear, recall, "
                              "set-offset, config-*"),
    .run = RunPls,
    .details = QStringLiteral("Subcommands (CHAN 0 to 255, the other numbers 0 to 65535):\n"
                              "  scale | offset | pos | rpm       print that value\n"
                              "  single CHAN ON OFF [--clear]     a single setpoint\n"
                              "  pulse CHAN ON OFF START          a pulse train\n"
                              "  clear CHAN                       clear a channel\n"
                              "  recall CHAN                      a channel's state and position\n"
                              "  set-offset POSITION              set the offset\n"
                              "  config-download SCALE V1..V24    load the configuration\n"
                              "  config-upload                    print the configuration"),
    .options = {{QStringLiteral("--clear"), QString(),
                 QStringLiteral("single: clear the channel first")}},
    .examples = {QStringLiteral("--device /dev/ttyUSB0 pls rpm"),
                 QStringLiteral("--device /dev/ttyUSB0 pls single 3 100 200")},
});

} // namespace
} // namespace quarvelta::cli
