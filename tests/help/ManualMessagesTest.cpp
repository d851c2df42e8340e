// Every message the tool can show must be in the manual (Help/*.html) with what to do about it.
//
// Covered: the message boxes and input boxes (Prompts: Tell, Ask, AskWithExtras, Input,
// InputSecret) with their texts and titles, the titles windows give their entry fields'
// refusals among them; the lines the command-line tools write to stderr (quarvelta-cli, with the
// reasons a program transfer gives for ending, and quarvelta's own option errors); the status
// bar's system panel (the board's status, the wait for the board); the labels of the report's
// wait window and of the program transfer window. Not covered: the board simulator and the
// build-time icon painter (not the tool), the prompt implementations themselves (they show what
// the calls give), usage lines (they repeat the command's synopsis from --help), and the data
// transfer window's caption (it only names the transfer under way).
#include "MessageScanner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace quarvelta::help {
namespace {

QString ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

std::vector<SourceText> ToolSources() {
    const QDir root(QStringLiteral(QUARVELTA_SOURCE_DIR));
    std::vector<SourceText> out;
    QDirIterator it(root.filePath(QStringLiteral("src")),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (path.startsWith(QLatin1String("src/boardsim/")) || path == u"src/app/main_icons.cpp" ||
            path == u"src/ui/uiPrompts.cpp" || path == u"src/cli/TerminalPrompts.cpp")
            continue;
        out.push_back({path, ReadAll(root.filePath(path))});
    }
    return out;
}

QString ManualText() {
    const QDir help(QStringLiteral(QUARVELTA_SOURCE_DIR "/Help"));
    QString text;
    for (const QString& page : help.entryList({QStringLiteral("*.html")}, QDir::Files))
        text += VisibleText(ReadAll(help.filePath(page))) + u' ';
    return text;
}

// The message texts the scanner cannot trace to fixed words, keyed by file and the text as
// written in the call, with the constants and functions their texts come from (checked like the
// call's own words) or, for a text that is not worded at all, why.
struct TracedByHand {
    const char* file;
    const char* text;
    std::vector<const char*> sources;
    const char* why = nullptr;
};
const std::vector<TracedByHand> kTracedByHand = {
    {"src/app/AppOptions.cpp",
     "\"quarvelta: %s\\n\", qPrintable(a.p.errorText())",
     {},
     "Qt's command-line parser words a mistyped option (\"Unknown option\", \"Missing value "
     "after\")"},
    {"src/cli/CliDataCommands.cpp",
     "u.gDataSet.Address[size_t(i)]",
     {},
     "the progress line names the address of the item in transfer"},
    {"src/cli/CliDiffCommand.cpp",
     "scratch.gDataSet.Address[size_t(i)]",
     {},
     "the progress line names the address of the item being read"},
    {"src/cli/CliProgramCommands.cpp",
     "transfer.EndReason()",
     {},
     "the reasons a program transfer gives End(), scanned as calls of their own"},
    {"src/cli/main.cpp", "cl.error", {"Parse", "SetValue"}},
    {"src/cli/CliFleetCommands.cpp",
     "parts.join(QStringLiteral(\" \"))",
     {},
     "the progress line names each controller with how far its reading is"},
    {"src/cli/CliFleetCommands.cpp",
     "fleet.error",
     {},
     "the fleet file's reader names the file, the line and the key, then the reason"},
    {"src/cli/CliFleetCommands.cpp",
     "f.error",
     {},
     "the fleet file's reader names the file, the line and the key, then the reason"},
    {"src/cli/CliFleetCommands.cpp",
     "why",
     {},
     "the backup repository's reasons: the folder and git's own words"},
    {"src/windows/frmSetupComm.cpp",
     "read.problem->description",
     {"ReadCommPortSettings", "ReadSourceProblem"}},
    {"src/windows/frmSetupComm.cpp",
     "problem.description",
     {"WriteWhole", "WriteTargetProblem", "WritePortDeviceMap"}},
    {"src/link/ProgramDownload.cpp", "mQuestion", {"BoardIdentPrompt"}},
    {"src/link/RSComm.cpp",
     "error.description",
     {"QtSerialLink::MakeError", "QtSerialLink::Open", "QtSerialLink::ApplySettings",
      "DescribeOpenFailure", "DescribeLockFailure", "NetworkSerialPort::MakeError",
      "NetworkSerialPort::Open", "NetworkSerialPort::Negotiate", "DescribeConnectFailure",
      "ParseNetworkAddress", "SplitHostPort"}},
    {"src/link/DevicePort.cpp", "notice", {"NetworkSerialPort::NoticeFor"}},
    {"src/link/RSCommProtocol.cpp", "check.message", {"CleanValueText"}},
    {"src/app/uiReportCommands.cpp", "why", {"PrinterRefused", "FileNotWritten"}},
    {"src/app/frmMDIMain.cpp", "mStatusBeforeWait", {"ComposeSystemStatus"}},
    {"src/app/frmMDIMain.cpp", "panel", {"ComposeSystemStatus"}},
    {"src/targetboard/FaultDiagnosis.cpp",
     "error.description",
     {"LookUpDescriptions", "LookUpDescriptionFile", "ReadSourceProblem"}},
    {"src/windows/frmTargetBoard.cpp",
     "read.error->description",
     {"ReadDiskIdent", "ParseRevisionData", "ReadSourceProblem"}},
    {"src/data/EntryField.cpp", "refusal.text", {"RefusalText"}},
    {"src/windows/frmChangeJournal.cpp",
     "error",
     {},
     "the system's own words for a journal file that cannot be read"},
    {"src/windows/frmChangeJournal.cpp",
     "*problem",
     {},
     "the system's own words for a file that cannot be saved (SaveAtomically)"},
    {"src/data/EntryField.cpp",
     "refusal.title",
     {},
     "each window's fields name it (EntryFieldOptions), scanned as calls of their own"},
};

bool SameKey(const TracedByHand& t, const QString& file, const QString& text) {
    return file == QLatin1String(t.file) && text == QLatin1String(t.text);
}

TEST(Manual, HoldsEveryMessageTheToolShows) {
    const QString manual = ManualText();
    ASSERT_FALSE(manual.isEmpty()) << "no manual pages in Help/";
    const MessageScanner scanner(ToolSources());
    const std::vector<MessageCall> calls = scanner.Calls();
    ASSERT_FALSE(calls.empty());
    std::set<const TracedByHand*> used;
    for (const MessageCall& c : calls) {
        std::vector<Fragment> fragments = c.fragments;
        for (const QString& text : c.untraced) {
            const auto entry =
                std::find_if(kTracedByHand.begin(), kTracedByHand.end(),
                             [&](const TracedByHand& t) { return SameKey(t, c.file, text); });
            if (entry == kTracedByHand.end()) {
                ADD_FAILURE() << qPrintable(c.file) << ':' << c.line << ": the message text `"
                              << qPrintable(text)
                              << "` has no fixed words the scanner can follow: resolve it, or "
                                 "say in kTracedByHand where its texts come from";
                continue;
            }
            used.insert(&*entry);
            for (const char* source : entry->sources) {
                const auto more = scanner.FragmentsOf(QString::fromLatin1(source), c.file);
                if (!more || more->empty())
                    ADD_FAILURE() << entry->file << ": the source " << source << " of `"
                                  << entry->text << "` holds no texts";
                else
                    fragments.insert(fragments.end(), more->begin(), more->end());
            }
        }
        std::set<QString> seen;
        for (const Fragment& f : fragments)
            if (seen.insert(f.text).second && !manual.contains(f.text))
                ADD_FAILURE() << qPrintable(c.file) << ':' << c.line << ": \"" << qPrintable(f.text)
                              << "\" (from " << qPrintable(f.from)
                              << ") is not in the manual (Help/*.html)";
    }
    for (const TracedByHand& t : kTracedByHand) {
        EXPECT_TRUE(used.count(&t))
            << t.file << ": `" << t.text << "` is traced by hand but no longer shown there";
        EXPECT_TRUE(!t.sources.empty() || t.why)
            << t.file << ": `" << t.text << "` needs its sources or why it has none";
    }
}

} // namespace
} // namespace quarvelta::help
