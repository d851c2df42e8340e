// Finding the board on the serial ports of this computer.
#include "cli/CliSession.h"

#include "link/BoardDetection.h"

namespace quarvelta::cli {
namespace {

constexpr int kAnswerColumn = 38; // where the answer column starts, for its further lines

int Usage(Session& s) {
    s.Err() << "usage: quarvelta-cli detect [--ports LIST]   (LIST: 1-8 or 1,3,17-20)\n";
    return 2;
}

// --ports LIST (or --ports=LIST) among the command's own arguments; --port N of the options
// stands for that one port.
std::optional<QList<int>> PortsToProbe(Session& s, bool* usage) {
    const QStringList& args = s.Opts().args;
    *usage = false;
    if (args.isEmpty())
        return s.Opts().port > 0 ? QList<int>{s.Opts().port} : QList<int>{};
    QString list;
    if (args.size() == 2 && args[0] == u"--ports")
        list = args[1];
    else if (args.size() == 1 && args[0].startsWith(QStringLiteral("--ports=")))
        list = args[0].mid(8);
    else
        *usage = true;
    return *usage ? std::nullopt : ParsePortList(list);
}

void PrintFinding(QTextStream& out, const PortFinding& f) {
    const QStringList lines = FindingText(f).split(u'\n');
    out << QString::number(f.number).rightJustified(4) << "  " << f.device.leftJustified(21) << "  "
        << (f.present ? "yes    " : "no     ") << "  " << lines.first() << '\n';
    for (qsizetype i = 1; i < lines.size(); ++i)
        out << QString(kAnswerColumn, u' ') << lines[i] << '\n';
}

int RunDetect(Session& s) {
    if (s.Opts().simulate || !s.Opts().device.isEmpty()) {
        s.Err() << "quarvelta-cli: detect probes the port numbers; it cannot be used with "
                   "--simulate or --device\n";
        return 2;
    }
    bool usage = false;
    const std::optional<QList<int>> ports = PortsToProbe(s, &usage);
    if (usage)
        return Usage(s);
    if (!ports) {
        s.Err() << "quarvelta-cli: --ports takes port numbers from 1 to 99, such as 1-8 or "
                   "1,3,17-20\n";
        return 2;
    }
    DetectionOptions options;
    options.ports = *ports;
    if (!s.Opts().speed.isEmpty())
        options.speeds = {s.Opts().speed.toInt()};
    options.observer = s.Trace();
    SteadyClock clock;
    const DetectionResult result =
        DetectBoards(s.UserPrompts(), clock, s.Opts().programDir, options);
    QTextStream& out = s.Out();
    out << "port  device                 present  answer\n";
    for (const PortFinding& f : result.ports)
        PrintFinding(out, f);
    const QList<PortFinding> boards = result.Boards();
    out << BoardsFoundText(boards) << '\n';
    out.flush();
    return boards.size() == 1 ? 0 : 1;
}

const CliRegister kDetect({QStringLiteral("detect"),
                           QStringLiteral("detect [--ports LIST]  find the board: greet each "
                                          "present port at 9600 and 19200 bit/s"),
                           RunDetect});

} // namespace
} // namespace quarvelta::cli
