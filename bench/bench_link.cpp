// Read exchanges per second through the link over a pseudo-terminal: against a bare echo (the
// machine's limit), against quarvelta-boardsim, and against quarvelta-boardsim emulating the
// wire time of 9600 and 19200 bit/s (the line's limit: 10 bits a byte, two bytes an exchange).
// Then what an observer of the link costs (the link monitor, a trace file), and how long
// finding the board on eight ports takes.
#include "link/BoardDetection.h"
#include "link/LinkMonitorModel.h"
#include "link/LinkTrace.h"
#include "link/LinkTraceFile.h"
#include "link/QtSerialLink.h"
#include "link/RSComm.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace quarvelta;

namespace {

// No one watches a benchmark: every question is answered Cancel, and said on stderr.
class BenchPrompts final : public Prompts {
public:
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon,
                     PromptButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

void MakeRaw(int fd) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}

// A pseudo-terminal whose master echoes every byte back, in its own thread.
class EchoPty {
public:
    EchoPty() {
        char name[256] = {};
        openpty(&mMaster, &mSlave, name, nullptr, nullptr);
        MakeRaw(mMaster);
        MakeRaw(mSlave);
        device = QString::fromLocal8Bit(name);
        [[maybe_unused]] const int r = pipe(mStop);
        mThread = std::thread([this] { Serve(); });
    }
    ~EchoPty() {
        [[maybe_unused]] const ssize_t n = ::write(mStop[1], "x", 1);
        mThread.join();
        for (int fd : {mMaster, mSlave, mStop[0], mStop[1]})
            ::close(fd);
    }
    QString device;

private:
    void Serve() {
        pollfd fds[2] = {{mMaster, POLLIN, 0}, {mStop[0], POLLIN, 0}};
        char buf[256];
        while (poll(fds, 2, -1) > 0 && fds[1].revents == 0) {
            const ssize_t n = ::read(mMaster, buf, sizeof buf);
            if (n > 0 && ::write(mMaster, buf, size_t(n)) != n)
                return;
        }
    }
    int mMaster = -1, mSlave = -1, mStop[2] = {-1, -1};
    std::thread mThread;
};

struct Rate {
    int64_t exchanges = 0;
    double seconds = 0;
    double PerSecond() const { return seconds > 0 ? double(exchanges) / seconds : 0; }
};

template <typename Exchange> Rate Measure(double seconds, Exchange exchange) {
    SteadyClock clock;
    const MonoTime start = clock.Now(), end = start + Seconds(seconds);
    Rate r;
    MonoTime now = start;
    while (now < end) {
        const int n = exchange();
        if (n <= 0)
            break;
        r.exchanges += n;
        now = clock.Now();
    }
    r.seconds = std::chrono::duration<double>(now - start).count();
    return r;
}

Rate EchoRawFd(double seconds) {
    EchoPty echo;
    const int fd = ::open(echo.device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    MakeRaw(fd);
    const Rate r = Measure(seconds, [fd] {
        char c = 0x42;
        pollfd p{fd, POLLIN, 0};
        if (::write(fd, &c, 1) != 1 || poll(&p, 1, 1000) != 1 || ::read(fd, &c, 1) != 1)
            return 0;
        return 1;
    });
    ::close(fd);
    return r;
}

Rate EchoSerialLink(double seconds) {
    EchoPty echo;
    SteadyClock clock;
    QtSerialLink port(clock, echo.device);
    PortError error;
    if (!port.Open(error))
        return {};
    return Measure(seconds, [&] {
        if (!port.Send(QByteArray(1, char(0x42))) || !port.WaitForByte(clock.Now() + Seconds(1)))
            return 0;
        return port.ReadByte() == 0x42 ? 1 : 0;
    });
}

// quarvelta-boardsim on its pseudo-terminal; the device, or empty when it did not start.
QString StartBoardSim(QProcess& sim, const QString& boardsim, const QStringList& simArgs) {
    sim.start(boardsim, simArgs);
    while (!sim.canReadLine() && sim.waitForReadyRead(5000)) {
    }
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

void StopBoardSim(QProcess& sim) {
    sim.terminate();
    sim.waitForFinished(5000);
}

// Attention bytes, each answered by the acknowledge: the simulator without any link code.
Rate RawAgainstBoardSim(const QString& boardsim, const QStringList& simArgs, double seconds) {
    QProcess sim;
    const QString device = StartBoardSim(sim, boardsim, simArgs);
    Rate r;
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        MakeRaw(fd);
        r = Measure(seconds, [fd] {
            char c = char(0xFF);
            pollfd p{fd, POLLIN, 0};
            if (::write(fd, &c, 1) != 1 || poll(&p, 1, 1000) != 1 || ::read(fd, &c, 1) != 1)
                return 0;
            return c == 0x55 ? 1 : 0;
        });
        ::close(fd);
    }
    StopBoardSim(sim);
    return r;
}

// quarvelta-boardsim on its pseudo-terminal and the link online to it, in read mode.
struct LinkToBoardSim {
    LinkToBoardSim(const QString& boardsim, const QStringList& simArgs)
        : device(StartBoardSim(sim, boardsim, simArgs)), link(prompts, clock, dir.path()),
          port(clock, device) {
        if (device.isEmpty())
            return;
        link.SetPortOverride(1, QStringLiteral("9600"));
        link.OpenRSComm(port);
        if (link.OnlineMode)
            link.RSRead(QStringLiteral("B690")); // the mode switch, outside the measurement
    }
    ~LinkToBoardSim() {
        if (link.OnlineMode)
            link.CloseRSComm();
        StopBoardSim(sim);
    }
    // A byte read in read mode is two exchanges: high address byte, low address byte.
    int ReadOnce() {
        link.RSRead(QStringLiteral("B690"));
        return link.LastResult() == LinkResult::Ok ? 2 : 0;
    }

    QProcess sim;
    QString device;
    QTemporaryDir dir;
    BenchPrompts prompts;
    SteadyClock clock;
    RSComm link;
    QtSerialLink port;
};

Rate LinkAgainstBoardSim(const QString& boardsim, const QStringList& simArgs, double seconds) {
    LinkToBoardSim b(boardsim, simArgs);
    if (!b.link.OnlineMode)
        return {};
    return Measure(seconds, [&] { return b.ReadOnce(); });
}

double Micros(const Rate& r) {
    return r.PerSecond() > 0 ? 1e6 / r.PerSecond() : 0.0;
}

void Row(const char* what, const Rate& r, const QString& note) {
    std::printf("%-36s %10.0f %10.1f   %s\n", what, r.PerSecond(), Micros(r), qPrintable(note));
}

// One link to one simulator, read with no observer, with the trace feeding a monitor-like sink
// (lines kept in memory), and with the trace writing a file; in alternating slices, so that a
// change in the machine's load falls on all three alike.
void CompareObservers(const QString& boardsim, const QStringList& simArgs, double seconds) {
    LinkToBoardSim b(boardsim, simArgs);
    if (!b.link.OnlineMode)
        return;
    LinkTrace trace(b.clock);
    trace.Watch(b.link);
    std::vector<LinkTraceLine> kept;
    LinkTraceFile file;
    file.Open(b.dir.path() + QStringLiteral("/trace.txt"), b.clock.Now(), nullptr);
    const char* names[] = {"RSComm reads, nothing observes", "RSComm reads, monitor observes",
                           "RSComm reads, trace file observes"};
    // The median of the rounds' ratios: a slice that the machine's load slowed down does not
    // count for more than one round.
    const int rounds = 40;
    Rate rates[3];
    std::vector<double> ratios[3];
    for (int round = 0; round < rounds; ++round) {
        double perSecond[3] = {};
        for (int v = 0; v < 3; ++v) {
            int id = 0;
            if (v == 1)
                id = trace.AddSink([&kept](const LinkTraceLine& l) {
                    if (kept.size() >= size_t(LinkMonitorModel::kMaxLines))
                        kept.clear(); // as the monitor drops its oldest lines
                    kept.push_back(l);
                });
            else if (v == 2)
                id = trace.AddSink([&file](const LinkTraceLine& l) { file.Append(l); });
            const Rate r = Measure(seconds / rounds / 3, [&] { return b.ReadOnce(); });
            if (id != 0)
                trace.RemoveSink(id);
            rates[v].exchanges += r.exchanges;
            rates[v].seconds += r.seconds;
            perSecond[v] = r.PerSecond();
        }
        for (int v = 1; v < 3; ++v)
            ratios[v].push_back(perSecond[v] / std::max(1.0, perSecond[0]));
    }
    std::printf("\nan observer of the link, boardsim %s(%d rounds of alternating slices)\n",
                qPrintable(simArgs.join(u' ') + (simArgs.isEmpty() ? "" : " ")), rounds);
    for (int v = 0; v < 3; ++v) {
        QString note;
        if (v > 0) {
            std::sort(ratios[v].begin(), ratios[v].end());
            note = QStringLiteral("%1 % of the speed without (median of the rounds)")
                       .arg(100 * ratios[v][ratios[v].size() / 2], 0, 'f', 1);
        }
        Row(names[v], rates[v], note);
    }
}

// Finding the board on eight port numbers: a board at 9600, one at 19200, two silent lines and
// four absent devices, each probe waiting 200 ms per speed for all ports at once.
void DetectEightPorts(const QString& boardsim) {
    const QStringList args[] = {{},
                                {QStringLiteral("--line-speed"), QStringLiteral("19200")},
                                {QStringLiteral("--silent")},
                                {QStringLiteral("--silent")}};
    QProcess sims[4];
    QTemporaryDir dir;
    for (int n = 1; n <= 8; ++n) {
        const QString device = n <= 4 ? StartBoardSim(sims[n - 1], boardsim, args[n - 1])
                                      : dir.path() + QStringLiteral("/absent%1").arg(n);
        qputenv(QStringLiteral("QUARVELTA_COM%1").arg(n).toLatin1(), device.toLocal8Bit());
    }
    BenchPrompts prompts;
    SteadyClock clock;
    DetectionOptions options;
    options.ports = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> ms;
    int boards = 0;
    for (int run = 0; run < 5; ++run) {
        const MonoTime start = clock.Now();
        boards = int(DetectBoards(prompts, clock, dir.path(), options).Boards().size());
        ms.push_back(std::chrono::duration<double, std::milli>(clock.Now() - start).count());
    }
    for (QProcess& sim : sims)
        StopBoardSim(sim);
    std::sort(ms.begin(), ms.end());
    std::printf("\nfinding the board on 8 ports (2 boards, 2 silent, 4 absent), 5 runs:\n"
                "  %d boards found; %.0f ms fastest, %.0f ms median, %.0f ms slowest\n",
                boards, ms.front(), ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    QString boardsim =
        QCoreApplication::applicationDirPath() + QStringLiteral("/quarvelta-boardsim");
    double seconds = 3;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--boardsim")
            boardsim = args[i + 1];
        else if (args[i] == u"--seconds")
            seconds = args[i + 1].toDouble();
    }
    std::printf("%-36s %10s %10s\n", "one-byte exchanges, pseudo-terminal", "per second",
                "us each");
    const Rate raw = EchoRawFd(seconds);
    Row("bare echo, termios + poll", raw, QStringLiteral("the machine's limit"));
    const auto ofLimit = [&](const Rate& r) {
        return QStringLiteral("%1 % of the limit")
            .arg(100 * r.PerSecond() / raw.PerSecond(), 0, 'f', 0);
    };
    const Rate qt = EchoSerialLink(seconds);
    Row("bare echo, QtSerialLink", qt, ofLimit(qt));
    const Rate rawSim = RawAgainstBoardSim(boardsim, {}, seconds);
    Row("raw client -> boardsim", rawSim, ofLimit(rawSim));
    const Rate sim = LinkAgainstBoardSim(boardsim, {}, seconds);
    Row("RSComm reads -> boardsim", sim,
        ofLimit(sim) + QStringLiteral("; %1 us over the raw client")
                           .arg(Micros(sim) - Micros(rawSim), 0, 'f', 1));
    for (int speed : {9600, 19200}) {
        const double wireMicros = 20e6 / speed; // two bytes of 10 bits per exchange
        std::printf("\nwire time emulated at %d bit/s: limit %.0f exchanges/s, %.1f us each\n",
                    speed, 1e6 / wireMicros, wireMicros);
        const QStringList simArgs = {QStringLiteral("--wire-speed"), QString::number(speed)};
        const auto over = [&](const Rate& r) {
            return QStringLiteral("+%1 % over the wire time")
                .arg((Micros(r) / wireMicros - 1) * 100, 0, 'f', 2);
        };
        const Rate rawWire = RawAgainstBoardSim(boardsim, simArgs, seconds);
        Row("raw client -> boardsim", rawWire, over(rawWire));
        const Rate wire = LinkAgainstBoardSim(boardsim, simArgs, seconds);
        Row("RSComm reads -> boardsim", wire,
            over(wire) + QStringLiteral("; the link's own share %1 %")
                             .arg((Micros(wire) - Micros(rawWire)) / wireMicros * 100, 0, 'f', 2));
    }
    CompareObservers(boardsim, {}, 3 * seconds);
    CompareObservers(boardsim, {QStringLiteral("--wire-speed"), QStringLiteral("19200")},
                     3 * seconds);
    DetectEightPorts(boardsim);
    return 0;
}
