// Finding the board on the serial ports of this computer.
#include "cli/CliErrors.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"

#include "link/BoardDetection.h"

#include <QJsonObject>

namespace quarvelta::cli {
namespace {

// Implements the detect command, which probes numbered serial ports and reports how they answered.
// RunDetect has ParseArgs turn the session's options into a DetectArgs, passes the ports and
// speeds to DetectBoards, and picks which findings to list. The output then forks: PrintFinding
// lays out text rows, while FindingRecord builds records that WriteRecords emits as csv or json.
// Bad arguments end the command before a port is probed.
constexpr int kAnswerColumn = 38; // where the answer column starts, for its further lines

// RunDetect must test usage before it uses the rest: once usage is false, format is known to hold
// a value, and it is dereferenced there without a test.
struct DetectArgs {
    std::optional<QList<int>> ports; // nothing: the list was not one of port numbers
    bool named = false;              // --ports named them
    bool all = false;                // --all: absent ports listed as well
    std::optional<ExportFormat> format;
    bool usage = false;
};

// --ports LIST (or --ports=LIST), --all and --format among the command's own arguments;
// --port N of the options stands for that one port.
DetectArgs ParseArgs(Session& s) {
    // A copy, because TakeFormat and TakeFlag remove the words they recognise. What remains must
    // be the --ports argument or nothing; other leftovers show the usage.
    QStringList args = s.Opts().args;
    DetectArgs a;
    a.format = TakeFormat(s, args);
    a.all = TakeFlag(args, QStringLiteral("--all"));
    // Without --port the list is empty, which is not the same as no value: an empty list goes on
    // to DetectBoards, while no value is reported as a bad list.
    a.ports = s.Opts().port > 0 ? QList<int>{s.Opts().port} : QList<int>{};
    a.named = s.Opts().port > 0;
    // --ports replaces a port given by --port. A lone "--ports" without a list matches neither
    // form and falls to the last branch, which shows the usage.
    if (args.size() == 2 && args[0] == u"--ports") {
        a.ports = ParsePortList(args[1]);
        a.named = true;
    } else if (args.size() == 1 && args[0].startsWith(QStringLiteral("--ports="))) {
        a.ports = ParsePortList(args[0].mid(8));
        a.named = true;
    } else {
        a.usage = !args.isEmpty();
    }
    a.usage = a.usage || !a.format;
    return a;
}

// These words go into the csv and json output and are listed in the command's details text, so
// both must change together. A state without a case here gives an empty word.
QString StateWord(PortState state) {
    switch (state) {
    case PortState::Absent:
        return QStringLiteral("absent");
    case PortState::NoHardware:
        return QStringLiteral("no-hardware");
    case PortState::Busy:
        return QStringLiteral("busy");
    case PortState::NotOpened:
        return QStringLiteral("not-opened");
    case PortState::Silent:
        return QStringLiteral("silent");
    case PortState::WrongAnswers:
        return QStringLiteral("wrong-answers");
    case PortState::Board:
        return QStringLiteral("board");
    }
    return {};
}

// A port's finding as a record for programs; the identity fields are null unless a board
// answered and its identity was read.
QJsonObject FindingRecord(const PortFinding& f) {
    // An answer of several lines is joined with "; " so that it stays one line in a csv cell.
    QJsonObject r{
        {QStringLiteral("port"), f.number},
        {QStringLiteral("device"), f.device},
        {QStringLiteral("present"), f.present},
        {QStringLiteral("state"), StateWord(f.state)},
        {QStringLiteral("answer"), FindingText(f).split(u'\n').join(QStringLiteral("; "))}};
    // Speed depends on the state but the identity on f.board, so a board that answered without its
    // identity being read has a speed and no identity keys.
    if (f.state == PortState::Board)
        r.insert(QStringLiteral("speed"), f.speed);
    if (f.board) {
        r.insert(QStringLiteral("firmwareRevision"), f.board->firmwareRevision);
        r.insert(QStringLiteral("faultCode"), f.board->faultCode);
        r.insert(QStringLiteral("faultDescription"), f.board->faultDescription);
        r.insert(QStringLiteral("programIdent"), f.board->programIdent);
        r.insert(QStringLiteral("programRevision"), ReadValue(f.board->programRevision));
        r.insert(QStringLiteral("programChecksum"), ReadValue(f.board->programChecksum));
    }
    return r;
}

void PrintFinding(QTextStream& out, const PortFinding& f) {
    const QStringList lines = FindingText(f).split(u'\n');
    // The widths add up to kAnswerColumn: 4 + 2 + 21 + 2 + 7 + 2 = 38, and the heading in
    // RunDetect is spaced to match. A device name over 21 characters is not cut but pushes the
    // rest of its row to the right.
    out << QString::number(f.number).rightJustified(4) << "  " << f.device.leftJustified(21) << "  "
        << (f.present ? "yes    " : "no     ") << "  " << lines.first() << '\n';
    for (qsizetype i = 1; i < lines.size(); ++i)
        out << QString(kAnswerColumn, u' ') << lines[i] << '\n';
}

int RunDetect(Session& s) {
    if (s.Opts().simulate || !s.Opts().device.isEmpty()) {
        return Fail(s,
                    QStringLiteral("detect probes the port numbers; it cannot be used with "
                                   "--simulate or --device"),
                    kUsageError);
    }
    const DetectArgs a = ParseArgs(s);
    if (a.usage)
        return ShowUsage(s, QStringLiteral("detect"));
    if (!a.ports) {
        return Fail(s,
                    QStringLiteral("--ports takes port numbers from 1 to 99, such as 1-8 or "
                                   "1,3,17-20"),
                    kUsageError);
    }
    DetectionOptions options;
    options.ports = *a.ports;
    // A given speed replaces the default list of speeds instead of joining it.
    if (!s.Opts().speed.isEmpty())
        options.speeds = {s.Opts().speed.toInt()};
    options.observer = s.Trace();
    SteadyClock clock;
    const DetectionResult result =
        DetectBoards(s.UserPrompts(), clock, s.Opts().programDir, options);
    // Ports asked for by number are listed whether present or not; of all, only the present.
    QList<PortFinding> listed;
    // With only port 18 present, "--ports 17-20" lists four rows and a plain detect lists one. The
    // filter affects the listing only; the boards are counted from the unfiltered result.
    for (const PortFinding& f : result.ports)
        if (f.present || a.named || a.all)
            listed << f;
    const QList<PortFinding> boards = result.Boards();
    if (*a.format != ExportFormat::Text) {
        Records r;
        r.head.insert(QStringLiteral("boardsFound"), int(boards.size()));
        r.listKey = QStringLiteral("ports");
        // These names must match the keys set in FindingRecord, including those it leaves out when
        // no identity was read.
        r.columns = QStringList{QStringLiteral("port"),
                                QStringLiteral("device"),
                                QStringLiteral("present"),
                                QStringLiteral("state"),
                                QStringLiteral("answer"),
                                QStringLiteral("speed"),
                                QStringLiteral("firmwareRevision"),
                                QStringLiteral("faultCode"),
                                QStringLiteral("faultDescription"),
                                QStringLiteral("programIdent"),
                                QStringLiteral("programRevision"),
                                QStringLiteral("programChecksum")};
        for (const PortFinding& f : listed)
            r.records << FindingRecord(f);
        WriteRecords(s, *a.format, r);
    } else {
        QTextStream& out = s.Out();
        out << "port  device                 present  answer\n";
        for (const PortFinding& f : listed)
            PrintFinding(out, f);
        out << BoardsFoundText(boards) << '\n';
        out.flush();
    }
    // Two boards are a failure just as none is, so a script can take status 0 to mean one
    // unambiguous port.
    return boards.size() == 1 ? kDone : kFailed;
}

// Nothing else here names this object; constructing it is what registers the command. Designated
// initializers must keep the order in which the fields are declared.
const CliRegister kDetect({
    .name = QStringLiteral("detect"),
    .usage = QStringLiteral("detect [--ports LIST] [--all] [--format text|csv|json]"),
    .summary = QStringLiteral("find the board: greet each present port at 9600 and 19200 bit/s"),
    .run = RunDetect,
    .details = QStringLiteral(
        "Only ports whose device is present are greeted (a network port of a serial device "
        "server, tcp:// or rfc2217://, is greeted through the server), and nothing more is sent "
        "to a port "
        "unless the greeting was answered; a board that answers is asked for its identity. A "
        "port another program holds is left alone. Exit status 0 when exactly one board "
        "answered, else 1. --speed greets at that speed only.\n"
        "\n"
        "json: {\"version\": 1, \"boardsFound\", \"ports\": [{\"port\", \"device\", "
        "\"present\", \"state\", \"answer\", \"speed\", \"firmwareRevision\", \"faultCode\", "
        "\"faultDescription\", \"programIdent\", \"programRevision\", \"programChecksum\"}, "
        "...]}; state is absent, no-hardware, busy, not-opened, silent, wrong-answers or "
        "board; speed and the identity are null unless a board answered and was read.\n"
        "csv: the same fields as columns, one line a port."),
    .options = {{QStringLiteral("--ports"), QStringLiteral("LIST"),
                 QStringLiteral("only these port numbers (1-8 or 1,3,17-20), listed whether "
                                "present or not")},
                {QStringLiteral("--all"), QString(),
                 QStringLiteral("list the port numbers without a device too")},
                {QStringLiteral("--format"), QStringLiteral("text|csv|json"),
                 QStringLiteral("text (the default), csv or json: see below")}},
    .examples = {QStringLiteral("detect"), QStringLiteral("detect --ports 17-20 --format json")},
});

} // namespace
} // namespace quarvelta::cli
