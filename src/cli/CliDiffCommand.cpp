// diff: what differs between the controller and a set-up file, or between two set-up files,
// item by item and grouped by section. The controller's values are read into memory only.
// Exit status as diff(1): 0 equal, 1 different, 2 trouble.
#include "cli/CliErrors.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/CliStop.h"

#include "data/ControllerCompare.h"
#include "data/DataTransfer.h"
#include "data/SetupFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace quarvelta::cli {
namespace {

// Compares a set-up file with another one, or with values read from the controller, and reports
// the items that differ. RunDiff parses the arguments and loads the last file, which is side B in
// both forms; side A is the first of two files or, through CompareController, an upload into a
// scratch data set. Both routes end in a CompareResult, which Print shows as text and
// WriteDifferences as csv or json. Items the controller refused are counted in unread, which
// travels beside the result and overrides the exit status.
struct DiffArgs {
    QStringList files;
    SectionSet sections = kAllSections;
    ExportFormat format = ExportFormat::Text;
    bool verify = false; // read the controller twice
};

// Returns the error text, empty on success. The set is cleared first, so a later --sections
// replaces an earlier one. Since split gives at least one word, and a word either sets a bit or is
// an error, success leaves at least one section chosen, which ItemSpan depends on.
QString ParseSections(const QString& value, SectionSet& sections) {
    sections = 0;
    for (const QString& word : value.split(u',')) {
        const std::optional<DataSection> s = SectionFromWord(word);
        if (!s)
            return QStringLiteral("--sections takes setup, shift and labels, not \"%1\"").arg(word);
        sections |= SectionBit(*s);
    }
    return {};
}

QString ParseFormat(const QString& word, ExportFormat& format) {
    if (ExportFormatFromWord(word, format))
        return {};
    return QStringLiteral("--format takes text, csv or json, not \"%1\"").arg(word);
}

// The arguments; error says what is wrong with them (empty when nothing is).
DiffArgs Parse(const QStringList& args, QString& error) {
    DiffArgs a;
    // Stops at the first error, so that its message is the one reported. An option with a separate
    // value uses ++i to step over it; as the last word it fails the size test and falls down to
    // "needs a value". The test for unknown options must stay below the known ones, because they
    // start with "--" too.
    for (qsizetype i = 0; i < args.size() && error.isEmpty(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--sections" && i + 1 < args.size())
            error = ParseSections(args[++i], a.sections);
        else if (arg.startsWith(u"--sections="))
            error = ParseSections(arg.mid(11), a.sections);
        else if (arg == u"--format" && i + 1 < args.size())
            error = ParseFormat(args[++i], a.format);
        else if (arg.startsWith(u"--format="))
            error = ParseFormat(arg.mid(9), a.format);
        else if (arg == u"--verify")
            a.verify = true;
        else if (arg == u"--sections" || arg == u"--format")
            error = QStringLiteral("%1 needs a value").arg(arg);
        else if (arg.startsWith(u"--"))
            error = QStringLiteral("unknown diff option %1").arg(arg);
        else
            a.files << arg;
    }
    // The file count is judged only when the words themselves were accepted, or these messages
    // would replace a more exact one.
    if (error.isEmpty() && (a.files.isEmpty() || a.files.size() > 2))
        error = QStringLiteral("diff takes one or two set-up files");
    else if (error.isEmpty() && a.verify && a.files.size() == 2)
        error = QStringLiteral("--verify reads the controller twice: it takes one set-up file");
    return a;
}

std::optional<DataSet> Load(Session& s, const QString& path) {
    const SdtReadResult r = ReadSetupFile(path);
    if (r.status != SdtStatus::Valid) {
        Fail(s, QStringLiteral("%1: not a readable set-up file (%2)").arg(path, r.why));
        return std::nullopt;
    }
    // Another version is only noted on stderr and the comparison goes on, whereas LoadFile of the
    // upload and download commands asks first. Keeping the note off stdout leaves csv and json
    // output readable by programs.
    if (r.data.Version != VersionKey())
        s.Err() << "quarvelta-cli: note: " << path << " was created by set-up program version "
                << r.data.Version << "; data tables may not be properly aligned.\n";
    return r.data;
}

// The items of the chosen sections as one run of indexes, for the upload.
std::pair<int, int> ItemSpan(SectionSet sections) {
    // The bounds start the wrong way round so that the first match replaces both. The run also
    // covers unchosen sections lying between chosen ones: if the chosen items were 0 to 9 and 20
    // to 29, the result would be {0, 29} and 10 to 19 would be read as well. Later steps therefore
    // test the section again.
    int first = kDataCount, last = 0;
    // kDataCount is itself a valid index, so the loop includes it.
    for (int i = 0; i <= kDataCount; ++i)
        if (sections & SectionBit(SectionOf(i))) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    return {first, last};
}

// Print uses this for the heading as well as the items, which keeps the columns aligned. Text
// longer than its column is not cut and shifts what follows.
QString Row(const QString& item, const QString& address, const QString& meaning,
            const QString& unit, const QString& a, const QString& b, int width) {
    return item.rightJustified(5) + QStringLiteral("  ") + address.leftJustified(8) +
           QStringLiteral("  ") + meaning.leftJustified(42) + QStringLiteral("  ") +
           unit.leftJustified(8) + QStringLiteral("  ") + a.rightJustified(width) +
           QStringLiteral("  ") + b.rightJustified(width) + u'\n';
}

// One address is enough when the sides agree or one of them has none; otherwise both are shown, so
// 100 and 102 become "100/102".
QString AddressText(const ItemDifference& d) {
    if (d.addressA.isEmpty() || d.addressB.isEmpty() || d.addressA == d.addressB)
        return d.addressA.isEmpty() ? d.addressB : d.addressA;
    return d.addressA + u'/' + d.addressB;
}

// The listing: a head naming the sides, each differing item under its group's heading, and
// the count.
void Print(Session& s, const CompareResult& r, const QString& nameA, const QString& nameB) {
    QTextStream& out = s.Out();
    // Both value columns share one width, so that the longer side name fits: "controller" against
    // a path of 20 characters gives 20, and against "b.sdt" it gives the minimum of 11.
    const int width = int(std::max<qsizetype>({11, nameA.size(), nameB.size()}));
    out << Row(QStringLiteral("item"), QStringLiteral("address"), QStringLiteral("meaning"),
               QStringLiteral("unit"), nameA, nameB, width);
    QString group;
    for (const ItemDifference& d : r.differences) {
        // A heading is printed when it differs from the previous item's, so items of one group
        // must be adjacent in r.differences or their heading appears again.
        if (const QString heading = GroupHeading(d); heading != group) {
            group = heading;
            out << group << '\n';
        }
        out << Row(QString::number(d.item), AddressText(d), d.info.meaning, d.info.unit,
                   ValueText(d.valueA), ValueText(d.valueB), width);
    }
    out << CompareSummary(r) << '\n';
    out.flush();
}

// A default QJsonValue is null, which keeps a missing value distinct from a real 0.
QJsonValue Held(const std::optional<int32_t>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

QJsonValue HeldAddress(const QString& address) {
    return address.isEmpty() ? QJsonValue() : QJsonValue(address);
}

// The listing for programs: a side's value is null where it holds nothing (an item the file
// lacks, or one the controller could not be asked for), never a number.
void WriteDifferences(Session& s, ExportFormat format, const CompareResult& r, const QString& nameA,
                      const QString& nameB, int unread) {
    Records out;
    // "a" and "b" are the names of the sides here, but the values of the sides in the records
    // below.
    out.head = {{QStringLiteral("a"), nameA},
                {QStringLiteral("b"), nameB},
                {QStringLiteral("compared"), r.compared},
                {QStringLiteral("equal"), r.Equal()},
                {QStringLiteral("unread"), unread}};
    out.listKey = QStringLiteral("differences");
    out.columns = QStringList{
        QStringLiteral("item"),     QStringLiteral("section"),  QStringLiteral("group"),
        QStringLiteral("addressA"), QStringLiteral("addressB"), QStringLiteral("meaning"),
        QStringLiteral("unit"),     QStringLiteral("a"),        QStringLiteral("b")};
    for (const ItemDifference& d : r.differences)
        out.records << QJsonObject{{QStringLiteral("item"), d.item},
                                   {QStringLiteral("section"), SectionWord(d.section)},
                                   {QStringLiteral("group"), GroupHeading(d)},
                                   {QStringLiteral("addressA"), HeldAddress(d.addressA)},
                                   {QStringLiteral("addressB"), HeldAddress(d.addressB)},
                                   {QStringLiteral("meaning"), d.info.meaning},
                                   {QStringLiteral("unit"), d.info.unit},
                                   {QStringLiteral("a"), Held(d.valueA)},
                                   {QStringLiteral("b"), Held(d.valueB)}};
    WriteRecords(s, format, out);
}

// Reads the controller's values of the chosen sections with the file's addresses; the
// comparison, or nothing (with the exit status in status) when the upload did not finish.
std::optional<CompareResult> CompareController(Session& s, const DataSet& file, SectionSet sections,
                                               bool verify, int& unread, int& status) {
    // Set first, so that the returns below which do not assign a status of their own, such as a
    // failed GoOnline, report trouble.
    status = kDiffTrouble;
    if (!s.GoOnline())
        return std::nullopt;
    modUtility scratch;
    // The upload runs on scratch, so the file's data stays untouched as the other side of the
    // comparison. It has to be prepared before the transfer starts, since the file's addresses
    // decide what is read. Sections play no part yet; StartUpload narrows the range.
    PrepareReadBack(scratch, file, kUploadAll);
    DataTransfer t(s.Link(), scratch);
    t.SetVerify(verify);
    const auto [first, last] = ItemSpan(sections);
    t.StartUpload(first, last);
    // A verified read passes over the items twice: a span of 0 to 99 counts 100 steps, or 200 with
    // verify.
    const int total = (verify ? 2 : 1) * (last - first + 1);
    const DataTransfer::Step step = t.RunToEnd([&] {
        if (StopRequested())
            t.Cancel();
        // The clamp keeps the index within the address table, whose last index is kDataCount.
        const int i = std::min(t.CurrentItem(), kDataCount);
        s.Progress(t.Progress(), total, scratch.gDataSet.Address[size_t(i)]);
    });
    s.ProgressDone();
    if (step == DataTransfer::Step::Cancelled) {
        const int at = std::min(t.CurrentItem(), kDataCount);
        status = Fail(s,
                      QStringLiteral("stopped at item %1 (%2) while the controller's values were "
                                     "read; nothing was compared")
                          .arg(at)
                          .arg(scratch.gDataSet.Address[size_t(at)]),
                      kStopped);
        return std::nullopt;
    }
    // Two reads that disagree leave no value to compare with, so the items are named and no result
    // is returned.
    if (step == DataTransfer::Step::NotVerified) {
        for (const VerifyDifference& d : t.Differences())
            s.Err() << "quarvelta-cli: " << t.DifferenceText(d) << '\n';
        status =
            Fail(s,
                 QStringLiteral("%1 item(s) read differently the second time: the controller's "
                                "values are not known, nothing was compared")
                     .arg(t.Differences().size()),
                 kDiffTrouble);
        return std::nullopt;
    }
    if (step != DataTransfer::Step::Finished) {
        const int at = std::min(t.CurrentItem(), kDataCount);
        Fail(s, QStringLiteral("the controller's values could not be read: stopped at item %1 "
                               "(%2)")
                    .arg(at)
                    .arg(scratch.gDataSet.Address[size_t(at)]));
        return std::nullopt;
    }
    const CompareSide fileSide{&file, nullptr};
    unread = 0;
    // Counts an item only if its section was chosen, the file holds it and it was not transferred.
    // Without the section test, a refused item that merely lies between two chosen sections would
    // turn the result into trouble.
    for (int i = first; i <= last; ++i)
        if ((sections & SectionBit(SectionOf(i))) && fileSide.Holds(i) &&
            !t.ItemsTransferred()[size_t(i)])
            ++unread;
    return CompareWithReadBack(scratch, t, file, sections);
}

int RunDiff(Session& s) {
    QString error;
    const DiffArgs a = Parse(s.Opts().args, error);
    if (!error.isEmpty()) {
        Fail(s, error);
        return ShowUsage(s, QStringLiteral("diff"));
    }
    // Loaded before the controller is contacted, so an unreadable file ends the command without
    // going online.
    const std::optional<DataSet> last = Load(s, a.files.back());
    if (!last)
        return kDiffTrouble;
    CompareResult r;
    int unread = 0;
    QString nameA = QStringLiteral("controller");
    if (a.files.size() == 2) {
        const std::optional<DataSet> first = Load(s, a.files.front());
        if (!first)
            return kDiffTrouble;
        nameA = a.files.front();
        r = CompareDataSets({&*first, nullptr}, {&*last, nullptr}, 0, kDataCount, a.sections);
    } else {
        int status = kDiffTrouble;
        // When nothing comes back, the reason has already been reported and status holds the exit
        // code, which is kStopped after a stop signal.
        std::optional<CompareResult> c =
            CompareController(s, *last, a.sections, a.verify, unread, status);
        if (!c)
            return status;
        r = std::move(*c);
    }
    if (a.format == ExportFormat::Text)
        Print(s, r, nameA, a.files.back());
    else
        WriteDifferences(s, a.format, r, nameA, a.files.back(), unread);
    // Tested after the listing, so the differences found are still shown, but before equality: if
    // 3 items were refused and the others match, the status is trouble and not equal, because
    // those 3 were never compared with real values.
    if (unread > 0)
        return Fail(s,
                    QStringLiteral("%1 item(s) of %2 could not be read from the controller "
                                   "(their addresses were refused); they show as \"-\"")
                        .arg(unread)
                        .arg(a.files.back()),
                    kDiffTrouble);
    return r.Equal() ? kEqual : kDifferent;
}

// The exit codes, json keys and csv columns described here are what scripts rely on; they have to
// follow RunDiff and WriteDifferences when those change.
const CliRegister kDiff({
    .name = QStringLiteral("diff"),
    .usage = QStringLiteral("diff [A.sdt] B.sdt [--sections setup,shift,labels] "
                            "[--format text|csv|json] [--verify]"),
    .summary = QStringLiteral("what differs, item by item: the controller (read into memory) "
                              "or A against B; exit 0 equal, 1 different, 2 errors"),
    .run = RunDiff,
    .details = QStringLiteral(
        "With one file the controller's values are read with the file's addresses and "
        "compared; nothing is written anywhere. A value a side does not hold shows as \"-\" "
        "(null in json, an empty cell in csv).\n"
        "\n"
        "json: {\"version\": 1, \"a\", \"b\", \"compared\", \"equal\", \"unread\", "
        "\"differences\": [{\"item\", \"section\", \"group\", \"addressA\", \"addressB\", "
        "\"meaning\", \"unit\", \"a\", \"b\"}, ...]}; a and b at the top name the sides "
        "(\"controller\" or A's file name), unread counts the items the controller refused.\n"
        "csv: item,section,group,addressA,addressB,meaning,unit,a,b, one line a difference."),
    .options = {{QStringLiteral("--sections"), QStringLiteral("LIST"),
                 QStringLiteral("compare only these: setup, shift, labels, comma-separated")},
                {QStringLiteral("--format"), QStringLiteral("text|csv|json"),
                 QStringLiteral("text (the default), csv or json: see below")},
                {QStringLiteral("--verify"), QString(),
                 QStringLiteral("read the controller's values twice; exit 2 naming the items "
                                "that differ between the two reads")}},
    .examples = {QStringLiteral("--device /dev/ttyUSB0 diff press1.sdt"),
                 QStringLiteral("diff old.sdt new.sdt --sections setup --format csv")},
});

} // namespace
} // namespace quarvelta::cli
