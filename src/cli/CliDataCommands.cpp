// The data-set commands: upload from the controller into a set-up file, download a set-up file
// into the controller, and show a set-up file's items as text.
#include "cli/CliSession.h"

#include "shell/DataSet.h"
#include "shell/DataTransfer.h"
#include "shell/SetupFile.h"
#include "shell/modUtility.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace quarvelta::cli {
namespace {

constexpr const char* kUploadUsage =
    "upload {setup|shift|labels[:FROM-TO]|all} FILE.sdt  read that part from the controller "
    "into FILE; an existing FILE keeps its other items, a new one starts from the defaults";
constexpr const char* kDownloadUsage =
    "download {setup|shift|labels[:FROM-TO]|all} FILE.sdt  write that part of FILE to the "
    "controller (asks first; --yes answers Yes)";
constexpr const char* kShowUsage =
    "show FILE.sdt       print every item of FILE: index, address, value, unit, meaning";

int Usage(Session& s, const char* usage) {
    s.Err() << "usage: quarvelta-cli " << usage << '\n';
    s.Err().flush();
    return 2;
}

int Fail(Session& s, const QString& why) {
    s.Err() << "quarvelta-cli: " << why << '\n';
    s.Err().flush();
    return 1;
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
        static const QRegularExpression bounds(QStringLiteral(R"(^(-?[^-]+)(?:-(-?[^-]+))?$)"));
        const QRegularExpressionMatch m = bounds.match(word.mid(7));
        if (m.hasMatch()) {
            const QString to = m.captured(2).isEmpty() ? m.captured(1) : m.captured(2);
            range = NormaliseLabelRange(false, m.captured(1), to);
        }
        if (!m.hasMatch() || range.cancelled) {
            error = QStringLiteral("\"%1\": a label range is FROM-TO with two numbers").arg(word);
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

// Runs the transfer item by item with a progress line; true when every item moved.
bool Transfer(Session& s, modUtility& u, int mode, const LabelRange& range) {
    u.gLabelFrom = range.from;
    u.gLabelTo = range.to;
    DataTransfer t(s.Link(), u);
    if (!t.Start(mode))
        return false;
    const DataTransfer::Step result = t.RunToEnd([&] {
        const int i = std::min(t.CurrentItem(), kDataCount);
        s.Progress(t.Progress(), t.Plan().last - t.Plan().first + 1, u.gDataSet.Address[size_t(i)]);
    });
    s.ProgressDone();
    if (result == DataTransfer::Step::Failed) {
        ShowTransferError(s.UserPrompts());
        return false;
    }
    return result == DataTransfer::Step::Finished;
}

// "PART FILE": the mode (upload numbering) and label range; the exit status of a bad call.
std::optional<int> ParseCall(Session& s, const char* usage, int& mode, LabelRange& range) {
    const QStringList& args = s.Opts().args;
    if (args.size() != 2)
        return Usage(s, usage);
    QString error;
    if (!ParsePart(args[0], mode, range, error))
        return Fail(s, error);
    return std::nullopt;
}

int Summary(Session& s, const QString& path, int mode, const LabelRange& range, const char* verb) {
    const TransferPlan plan = PlanTransfer(mode, range.from, range.to);
    s.Out() << QStringLiteral("%1: %2 item(s) %3\n")
                   .arg(path)
                   .arg(plan.last - plan.first + 1)
                   .arg(QLatin1String(verb));
    s.Out().flush();
    return 0;
}

int RunUpload(Session& s) {
    int mode = 0;
    LabelRange range;
    if (const auto status = ParseCall(s, kUploadUsage, mode, range))
        return *status;
    const QStringList& args = s.Opts().args;
    modUtility u(s.Opts().programDir);
    u.InitDataSets();
    const QString path = args[1];
    if (QFileInfo::exists(path) && !LoadFile(s, u, path))
        return 1;
    if (!s.GoOnline())
        return 1;
    if (!Transfer(s, u, mode, range))
        return Fail(s, QStringLiteral("%1 was left as it was").arg(path));
    u.gDataSet.Version = u.gVersionKey;
    QString why;
    if (!WriteSetupFile(path, u.gDataSet, &why))
        return Fail(s, QStringLiteral("cannot write %1: %2").arg(path, why));
    return Summary(s, path, mode, range, "uploaded");
}

int RunDownload(Session& s) {
    int mode = 0;
    LabelRange range;
    if (const auto status = ParseCall(s, kDownloadUsage, mode, range))
        return *status;
    const QStringList& args = s.Opts().args;
    modUtility u(s.Opts().programDir);
    u.InitDataSets();
    if (!LoadFile(s, u, args[1]))
        return 1;
    if (!ConfirmTransfer(s.UserPrompts(), false))
        return Fail(s, QStringLiteral("nothing was downloaded"));
    if (!s.GoOnline())
        return 1;
    if (!Transfer(s, u, mode + 10, range))
        return 1;
    return Summary(s, args[1], mode + 10, range, "downloaded");
}

int RunShow(Session& s) {
    const QStringList& args = s.Opts().args;
    if (args.size() != 1)
        return Usage(s, kShowUsage);
    // Items beyond the table are counted but not kept.
    const SdtReadResult r = ReadSetupFile(args[0]);
    if (r.status != SdtStatus::Valid)
        return Fail(s, FileProblem(args[0], r));
    QTextStream& out = s.Out();
    out << "file:    " << args[0] << '\n' << "version: " << r.data.Version;
    if (r.data.Version != VersionKey())
        out << "  (this program writes " << VersionKey() << ')';
    out << '\n'
        << QStringLiteral("items:   %1 addresses, %2 values\n")
               .arg(r.data.Address.size())
               .arg(r.data.Value.size());
    out << QStringLiteral("%1  %2  %3  %4  %5\n")
               .arg(QStringLiteral("index"), 5)
               .arg(QStringLiteral("address"), -8)
               .arg(QStringLiteral("value"), 11)
               .arg(QStringLiteral("unit"), -8)
               .arg(QStringLiteral("meaning"));
    for (int i = 0; i <= kDataCount; ++i) {
        const ItemInfo info = DataItem(i);
        const bool hasAddress = size_t(i) < r.data.Address.size();
        const bool hasValue = size_t(i) < r.data.Value.size();
        out << QStringLiteral("%1  %2  %3  %4  %5\n")
                   .arg(i, 5)
                   .arg(hasAddress ? r.data.Address[size_t(i)] : QStringLiteral("-"), -8)
                   .arg(hasValue ? QString::number(r.data.Value[size_t(i)]) : QStringLiteral("-"),
                        11)
                   .arg(info.unit, -8)
                   .arg(info.meaning);
    }
    out.flush();
    return 0;
}

const CliRegister kUpload({QStringLiteral("upload"), QString::fromLatin1(kUploadUsage), RunUpload});
const CliRegister kDownload({QStringLiteral("download"), QString::fromLatin1(kDownloadUsage),
                             RunDownload});
const CliRegister kShow({QStringLiteral("show"), QString::fromLatin1(kShowUsage), RunShow});

} // namespace
} // namespace quarvelta::cli
