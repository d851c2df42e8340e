// diff: what differs between the controller and a set-up file, or between two set-up files,
// item by item and grouped by section. The controller's values are read into memory only.
// Exit status as diff(1): 0 equal, 1 different, 2 trouble.
#include "cli/CliSession.h"

#include "shell/ControllerCompare.h"
#include "shell/DataTransfer.h"
#include "shell/SetupFile.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace quarvelta::cli {
namespace {

constexpr int kEqual = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

constexpr const char* kUsage =
    "diff FILE.sdt | diff A.sdt B.sdt [--sections setup,shift,labels]\n"
    "                      the controller (read into memory) or A against the file, item by "
    "item;\n                      exit 0 equal, 1 different, 2 errors";

int Trouble(Session& s, const QString& why) {
    s.Err() << "quarvelta-cli: " << why << '\n';
    s.Err().flush();
    return kTrouble;
}

struct DiffArgs {
    QStringList files;
    SectionSet sections = kAllSections;
    QString error;
};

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

DiffArgs Parse(const QStringList& args) {
    DiffArgs a;
    for (qsizetype i = 0; i < args.size() && a.error.isEmpty(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--sections" && i + 1 < args.size())
            a.error = ParseSections(args[++i], a.sections);
        else if (arg.startsWith(u"--sections="))
            a.error = ParseSections(arg.mid(11), a.sections);
        else if (arg.startsWith(u"--"))
            a.error = arg == u"--sections" ? QStringLiteral("--sections needs a value")
                                           : QStringLiteral("unknown diff option %1").arg(arg);
        else
            a.files << arg;
    }
    if (a.error.isEmpty() && (a.files.isEmpty() || a.files.size() > 2))
        a.error = QStringLiteral("diff takes one or two set-up files");
    return a;
}

std::optional<DataSet> Load(Session& s, const QString& path) {
    const SdtReadResult r = ReadSetupFile(path);
    if (r.status != SdtStatus::Valid) {
        Trouble(s, QStringLiteral("%1: not a readable set-up file (%2)").arg(path, r.why));
        return std::nullopt;
    }
    if (r.data.Version != VersionKey())
        s.Err() << "quarvelta-cli: note: " << path << " was created by set-up program version "
                << r.data.Version << "; data tables may not be properly aligned.\n";
    return r.data;
}

// The items of the chosen sections as one run of indexes, for the upload.
std::pair<int, int> ItemSpan(SectionSet sections) {
    int first = kDataCount, last = 0;
    for (int i = 0; i <= kDataCount; ++i)
        if (sections & SectionBit(SectionOf(i))) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    return {first, last};
}

QString Row(const QString& item, const QString& address, const QString& meaning,
            const QString& unit, const QString& a, const QString& b, int width) {
    return item.rightJustified(5) + QStringLiteral("  ") + address.leftJustified(8) +
           QStringLiteral("  ") + meaning.leftJustified(42) + QStringLiteral("  ") +
           unit.leftJustified(8) + QStringLiteral("  ") + a.rightJustified(width) +
           QStringLiteral("  ") + b.rightJustified(width) + u'\n';
}

QString AddressText(const ItemDifference& d) {
    if (d.addressA.isEmpty() || d.addressB.isEmpty() || d.addressA == d.addressB)
        return d.addressA.isEmpty() ? d.addressB : d.addressA;
    return d.addressA + u'/' + d.addressB;
}

// The listing: a head naming the sides, each differing item under its group's heading, and
// the count.
void Print(Session& s, const CompareResult& r, const QString& nameA, const QString& nameB) {
    QTextStream& out = s.Out();
    const int width = int(std::max<qsizetype>({11, nameA.size(), nameB.size()}));
    out << Row(QStringLiteral("item"), QStringLiteral("address"), QStringLiteral("meaning"),
               QStringLiteral("unit"), nameA, nameB, width);
    QString group;
    for (const ItemDifference& d : r.differences) {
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

// Reads the controller's values of the chosen sections with the file's addresses; the
// comparison, or nothing when the upload did not finish.
std::optional<CompareResult> CompareController(Session& s, const DataSet& file, SectionSet sections,
                                               int& unread) {
    if (!s.GoOnline())
        return std::nullopt;
    modUtility scratch;
    PrepareReadBack(scratch, file, kUploadAll);
    DataTransfer t(s.Link(), scratch);
    const auto [first, last] = ItemSpan(sections);
    t.StartUpload(first, last);
    const int total = last - first + 1;
    const DataTransfer::Step step = t.RunToEnd([&] {
        const int i = std::min(t.CurrentItem(), kDataCount);
        s.Progress(t.Progress(), total, scratch.gDataSet.Address[size_t(i)]);
    });
    s.ProgressDone();
    if (step != DataTransfer::Step::Finished) {
        const int at = std::min(t.CurrentItem(), kDataCount);
        Trouble(s, QStringLiteral("the controller's values could not be read: stopped at item %1 "
                                  "(%2)")
                       .arg(at)
                       .arg(scratch.gDataSet.Address[size_t(at)]));
        return std::nullopt;
    }
    const CompareSide fileSide{&file, nullptr};
    unread = 0;
    for (int i = first; i <= last; ++i)
        if ((sections & SectionBit(SectionOf(i))) && fileSide.Holds(i) &&
            !t.ItemsTransferred()[size_t(i)])
            ++unread;
    return CompareWithReadBack(scratch, t, file, sections);
}

int RunDiff(Session& s) {
    const DiffArgs a = Parse(s.Opts().args);
    if (!a.error.isEmpty())
        return Trouble(s, a.error + QStringLiteral("\nusage: quarvelta-cli ") +
                              QString::fromLatin1(kUsage));
    const std::optional<DataSet> last = Load(s, a.files.back());
    if (!last)
        return kTrouble;
    CompareResult r;
    int unread = 0;
    QString nameA = QStringLiteral("controller");
    if (a.files.size() == 2) {
        const std::optional<DataSet> first = Load(s, a.files.front());
        if (!first)
            return kTrouble;
        nameA = a.files.front();
        r = CompareDataSets({&*first, nullptr}, {&*last, nullptr}, 0, kDataCount, a.sections);
    } else {
        std::optional<CompareResult> c = CompareController(s, *last, a.sections, unread);
        if (!c)
            return kTrouble;
        r = std::move(*c);
    }
    Print(s, r, nameA, a.files.back());
    if (unread > 0)
        return Trouble(s, QStringLiteral("%1 item(s) of %2 could not be read from the controller "
                                         "(their addresses were refused); they show as \"-\"")
                              .arg(unread)
                              .arg(a.files.back()));
    return r.Equal() ? kEqual : kDifferent;
}

const CliRegister kDiff({QStringLiteral("diff"), QString::fromLatin1(kUsage), RunDiff});

} // namespace
} // namespace quarvelta::cli
