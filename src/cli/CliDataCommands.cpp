// The data-set commands: upload from the controller into a set-up file, download a set-up file
// into the controller, and show a set-up file's items as text, CSV or JSON.
#include "cli/CliErrors.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/CliStop.h"

#include "data/DataSet.h"
#include "data/DataSetExport.h"
#include "data/DataTransfer.h"
#include "data/SetupFile.h"
#include "data/modUtility.h"
#include "link/ExactAddress.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace quarvelta::cli {
namespace {

// "labels:FROM-TO" or "labels:N": label numbers 0 to 99 as whole numbers in digits, so that
// no label is transferred that was not named. A TO below FROM is FROM, as in the label range
// dialog.
bool ParseLabels(const QString& bounds, LabelRange& range) {
    const QStringList parts = bounds.split(u'-');
    if (parts.size() > 2)
        return false;
    const std::optional<uint64_t> from = WholeNumber(parts.front(), kLabelCount - 1);
    const std::optional<uint64_t> to = WholeNumber(parts.back(), kLabelCount - 1);
    if (!from || !to)
        return false;
    range = {int16_t(*from), int16_t(std::max(*from, *to)), false};
    return true;
}

// "setup", "shift", "all", "labels" or "labels:FROM-TO" (or "labels:N") as a transfer mode
// (upload numbering) and the label range; false when the word names none.
bool ParsePart(const QString& word, int& mode, LabelRange& range, QString& error) {
    range = {0, 99, false};
    if (word == u"setup")
        mode = kUploadSetup;
    else if (word == u"shift")
        mode = kUploadShift;
    else if (word == u"all")
        mode = kUploadAll;
    else if (word == u"labels")
        mode = kUploadLabels;
    else if (word.startsWith(u"labels:")) {
        mode = kUploadLabels;
        if (!ParseLabels(word.mid(7), range)) {
            error = QStringLiteral("\"%1\": a label range is FROM-TO with two whole numbers "
                                   "from 0 to 99")
                        .arg(word);
            return false;
        }
    } else {
        error = QStringLiteral("\"%1\" is not setup, shift, labels[:FROM-TO] or all").arg(word);
        return false;
    }
    return true;
}

QString FileProblem(const QString& path, const SdtReadResult& r) {
    return QStringLiteral("%1 is %2: %3")
        .arg(path,
             r.status == SdtStatus::Damaged ? QStringLiteral("a damaged set-up file")
                                            : QStringLiteral("not a set-up file"),
             r.why);
}

// Reads a set-up file into the working data set as File Open does; a file of another version
// is accepted only when the question is answered Yes.
bool LoadFile(Session& s, modUtility& u, const QString& path) {
    SdtReadResult r = ReadSetupFile(path);
    if (r.status != SdtStatus::Valid) {
        Fail(s, FileProblem(path, r));
        return false;
    }
    if (r.data.Version != u.gVersionKey) {
        const PromptAnswer a = s.UserPrompts().Ask(
            QStringLiteral("File created by set-up program version: ") + r.data.Version +
                QStringLiteral("\r\nData tables may not be properly aligned.\r\n\r\n"
                               "Do you wish to continue?"),
            QStringLiteral("QUARVELTA"), PromptIcon::Information, PromptButtons::YesNoCancel);
        if (a != PromptAnswer::Yes) {
            Fail(s, QStringLiteral("%1 was not used").arg(path));
            return false;
        }
    }
    ResizeToDataCount(r.data);
    u.gDataSet = std::move(r.data);
    return true;
}

// What a transfer did, item by item.
struct TransferOutcome {
    DataTransfer::Step step = DataTransfer::Step::Failed;
    int moved = 0;          // items read from or written to the controller
    int withoutAddress = 0; // items a short file names no address for
    QList<int> refused;     // items whose address or value the link refused
    int stoppedAt = -1;     // the item that failed, if the transfer failed
    bool verifying = false; // it failed in the second pass of a verified transfer
};

// What a verified transfer found: each item that differs, and what that means.
void PrintDifferences(Session& s, const DataTransfer& t) {
    for (const VerifyDifference& d : t.Differences())
        s.Err() << "quarvelta-cli: " << t.DifferenceText(d) << '\n';
    const bool upload = IsUpload(t.Mode());
    s.Err() << QString::fromLatin1(upload ? "quarvelta-cli: %1 item(s) read differently the second "
                                            "time: their values are not known\n"
                                          : "quarvelta-cli: %1 item(s) read back differently from "
                                            "what was written: download again before the machine "
                                            "runs\n")
                   .arg(t.Differences().size());
    s.Err().flush();
}

// Runs the transfer item by item with a progress line, and sorts every item by how the link
// took it: an item the link refused moves on like any other, but it was not transferred.
TransferOutcome Transfer(Session& s, modUtility& u, int mode, const LabelRange& range,
                         bool verify) {
    u.gLabelFrom = range.from;
    u.gLabelTo = range.to;
    DataTransfer t(s.Link(), u);
    t.SetVerify(verify);
    TransferOutcome o;
    if (!t.Start(mode))
        return o;
    int current = t.CurrentItem();
    const int passes = verify ? 2 : 1;
    o.step = t.RunToEnd([&] {
        if (StopRequested())
            t.Cancel(); // seen before the next item: the one in progress is complete
        const int i = std::min(t.CurrentItem(), kDataCount);
        s.Progress(t.Progress(), passes * (t.Plan().last - t.Plan().first + 1),
                   u.gDataSet.Address[size_t(i)]);
        if (t.CurrentItem() == current || t.Verifying())
            return; // the same item again (link busy), the transfer ended at it, or the second
                    // pass (every item is sorted by then)
        const LinkResult r = s.Link().LastResult();
        if (u.gDataSet.Address[size_t(current)].isEmpty())
            ++o.withoutAddress;
        else if (r == LinkResult::AddressRefused || r == LinkResult::ValueRefused)
            o.refused << current;
        else
            ++o.moved;
        current = t.CurrentItem();
    });
    s.ProgressDone();
    if (o.step == DataTransfer::Step::Failed || o.step == DataTransfer::Step::Cancelled) {
        o.verifying = t.Verifying();
        o.stoppedAt = o.verifying ? t.CurrentItem() : current;
    }
    if (o.step == DataTransfer::Step::Failed)
        ShowTransferError(s.UserPrompts());
    if (o.step == DataTransfer::Step::NotVerified)
        PrintDifferences(s, t);
    return o;
}

// The counts of a transfer on stdout and the refused items on stderr; 1 when any item was
// refused or the transfer failed, kStopped when a stop signal ended it.
int Summary(Session& s, const QString& path, const modUtility& u, const TransferOutcome& o,
            const char* verb) {
    if (o.step == DataTransfer::Step::Finished) {
        s.Out() << QStringLiteral("%1: %2 item(s) %3\n")
                       .arg(path)
                       .arg(o.moved)
                       .arg(QLatin1String(verb));
        s.Out().flush();
    }
    for (int i : o.refused)
        s.Err() << QStringLiteral("quarvelta-cli: item %1 (%2, value %3) was refused\n")
                       .arg(i)
                       .arg(u.gDataSet.Address[size_t(i)])
                       .arg(u.gDataSet.Value[size_t(i)]);
    if (!o.refused.isEmpty())
        s.Err() << QStringLiteral("quarvelta-cli: %1 item(s) refused, not %2\n")
                       .arg(o.refused.size())
                       .arg(QLatin1String(verb));
    if (o.withoutAddress > 0)
        s.Err() << QStringLiteral("quarvelta-cli: note: %1 item(s) without an address in %2\n")
                       .arg(o.withoutAddress)
                       .arg(path);
    if (o.step != DataTransfer::Step::Finished && o.stoppedAt >= 0 && o.stoppedAt <= kDataCount)
        s.Err() << QString::fromLatin1(o.verifying ? "quarvelta-cli: stopped at item %1 (%2) while "
                                                     "verifying; %3 item(s) had been %4\n"
                                                   : "quarvelta-cli: stopped at item %1 (%2); %3 "
                                                     "item(s) before it were %4\n")
                       .arg(o.stoppedAt)
                       .arg(u.gDataSet.Address[size_t(o.stoppedAt)])
                       .arg(o.moved)
                       .arg(QLatin1String(verb));
    s.Err().flush();
    if (o.step == DataTransfer::Step::Cancelled)
        return kStopped;
    return o.step == DataTransfer::Step::Finished && o.refused.isEmpty() ? kDone : kFailed;
}

// "PART FILE": the mode (upload numbering) and label range; the exit status of a bad call.
std::optional<int> ParseCall(Session& s, const QString& command, const QStringList& args, int& mode,
                             LabelRange& range) {
    if (args.size() != 2)
        return ShowUsage(s, command);
    QString error;
    if (!ParsePart(args[0], mode, range, error)) {
        Fail(s, error, kUsageError);
        return ShowUsage(s, command);
    }
    return std::nullopt;
}

int RunUpload(Session& s) {
    int mode = 0;
    LabelRange range;
    QStringList args = s.Opts().args;
    const bool verify = TakeFlag(args, QStringLiteral("--verify"));
    if (const auto status = ParseCall(s, QStringLiteral("upload"), args, mode, range))
        return *status;
    modUtility u(s.Opts().programDir);
    u.InitDataSets();
    const QString path = args[1];
    if (QFileInfo::exists(path) && !LoadFile(s, u, path))
        return kFailed;
    if (!s.GoOnline())
        return kFailed;
    const TransferOutcome o = Transfer(s, u, mode, range, verify);
    if (o.step != DataTransfer::Step::Finished) {
        const int status = Summary(s, path, u, o, "read");
        return Fail(s, QStringLiteral("%1 was left as it was").arg(path), status);
    }
    u.gDataSet.Version = u.gVersionKey;
    QString why;
    if (!WriteSetupFile(path, u.gDataSet, &why))
        return Fail(s, QStringLiteral("cannot write %1: %2").arg(path, why));
    return Summary(s, path, u, o, "uploaded");
}

int RunDownload(Session& s) {
    int mode = 0;
    LabelRange range;
    QStringList args = s.Opts().args;
    const bool verify = TakeFlag(args, QStringLiteral("--verify"));
    if (const auto status = ParseCall(s, QStringLiteral("download"), args, mode, range))
        return *status;
    modUtility u(s.Opts().programDir);
    u.InitDataSets();
    if (!LoadFile(s, u, args[1]))
        return kFailed;
    if (!ConfirmTransfer(s.UserPrompts(), false))
        return Fail(s, QStringLiteral("nothing was downloaded"));
    if (!s.GoOnline())
        return kFailed;
    return Summary(s, args[1], u, Transfer(s, u, mode + 10, range, verify), "downloaded");
}

int RunShow(Session& s) {
    QStringList args = s.Opts().args;
    const std::optional<ExportFormat> format = TakeFormat(s, args);
    if (!format || args.size() != 1 || args[0].startsWith(u"--"))
        return ShowUsage(s, QStringLiteral("show"));
    // Items beyond the table are counted but not kept.
    const SdtReadResult r = ReadSetupFile(args[0]);
    if (r.status != SdtStatus::Valid)
        return Fail(s, FileProblem(args[0], r));
    s.Out() << QString::fromUtf8(ExportDataSet(*format, r.data, args[0]));
    s.Out().flush();
    return kDone;
}

constexpr const char* kParts =
    "PART is setup, shift, labels (every label), labels:FROM-TO (labels:5-7, or labels:5 for "
    "one; label numbers 0 to 99 in digits) or all. Ctrl+C stops the transfer after the item in "
    "progress (exit status 130).";

const CliRegister kUpload({
    .name = QStringLiteral("upload"),
    .usage = QStringLiteral("upload {setup|shift|labels[:FROM-TO]|all} FILE.sdt [--verify]"),
    .summary = QStringLiteral("read that part from the controller into FILE; an existing FILE "
                              "keeps its other items, a new one starts from the defaults"),
    .run = RunUpload,
    .details = QString::fromLatin1(kParts) +
               QStringLiteral(" FILE is written only when the whole part was read (and, with "
                              "--verify, read the same twice)."),
    .options = {{QStringLiteral("--verify"), QString(),
                 QStringLiteral("read every value a second time; exit 1 naming the items that "
                                "differ between the two reads")}},
    .examples = {QStringLiteral("--device /dev/ttyUSB0 upload all press1.sdt"),
                 QStringLiteral("--simulate upload labels:5-7 labels.sdt")},
});
const CliRegister kDownload({
    .name = QStringLiteral("download"),
    .usage = QStringLiteral("download {setup|shift|labels[:FROM-TO]|all} FILE.sdt [--verify]"),
    .summary = QStringLiteral("write that part of FILE to the controller (asks first; --yes "
                              "answers Yes)"),
    .run = RunDownload,
    .details = QString::fromLatin1(kParts),
    .options = {{QStringLiteral("--verify"), QString(),
                 QStringLiteral("read back every value written; exit 1 naming the items the "
                                "controller does not hold")}},
    .examples = {QStringLiteral("--yes --device /dev/ttyUSB0 download setup press1.sdt"),
                 QStringLiteral("--yes --device /dev/ttyUSB0 download all press1.sdt --verify")},
});
const CliRegister kShow({
    .name = QStringLiteral("show"),
    .usage = QStringLiteral("show FILE.sdt [--format text|csv|json]"),
    .summary = QStringLiteral("print every item of FILE: index, address, value, unit, meaning "
                              "(csv and json for other programs)"),
    .run = RunShow,
    .details = QStringLiteral(
        "Needs no board. json: {\"version\": 1, \"file\", \"versionKey\", \"itemCount\", "
        "\"items\": [{\"item\", \"address\", \"meaning\", \"unit\", \"value\"}, ...]}; csv: "
        "item,address,meaning,unit,value. An item the file lacks has null (an empty cell) for "
        "its address and value."),
    .options = {{QStringLiteral("--format"), QStringLiteral("text|csv|json"),
                 QStringLiteral("text (the default), csv or json: see below")}},
    .examples = {QStringLiteral("show press1.sdt --format csv")},
});

} // namespace
} // namespace quarvelta::cli
