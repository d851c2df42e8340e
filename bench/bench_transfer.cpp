// What verifying a data transfer costs: a whole data set (1614 items) uploaded and downloaded
// with and without the second pass, over the in-process simulated board answering each byte
// after the wire time of 9600 and 19200 bit/s (a byte out and its answer back, 10 bits each),
// on the real clock. Each row gives the time, the exchanges on the line, the time those take
// on the wire alone, and the verified transfer's time against the plain one's.
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "data/DataTransfer.h"
#include "data/modUtility.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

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

struct Run {
    double seconds = 0;
    int64_t exchanges = 0;
    bool finished = false;
};

// One transfer of everything on a fresh link to a fresh board.
Run Transfer(int speed, int mode, bool verify) {
    QTemporaryDir dir;
    BenchPrompts prompts;
    SteadyClock clock;
    BoardModel board;
    board.SetLogging(false);
    board.Faults().replyDelay = MonoTime(20'000'000 / speed); // 20 bits a byte and its answer
    SimulatedSerialPort port(board, clock);
    RSComm link(prompts, clock, dir.path());
    link.SetPortOverride(1, QString::number(speed));
    link.OpenRSComm(port);
    modUtility u(dir.path());
    u.InitDataSets();
    DataTransfer t(link, u);
    t.SetVerify(verify);
    Run r;
    if (!link.OnlineMode || !t.Start(mode))
        return r;
    const int64_t before = board.BytesReceived();
    const MonoTime start = clock.Now();
    r.finished = t.RunToEnd() == DataTransfer::Step::Finished;
    r.seconds = std::chrono::duration<double>(clock.Now() - start).count();
    r.exchanges = board.BytesReceived() - before;
    link.CloseRSComm();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("%-28s %6s %9s %10s %9s %9s\n", "whole data set, 1614 items", "bit/s", "seconds",
                "exchanges", "wire s", "verified");
    for (const int speed : {9600, 19200}) {
        for (const auto& [name, mode] :
             {std::pair{"upload", int(kUploadAll)}, std::pair{"download", int(kDownloadAll)}}) {
            double plain = 0;
            for (const bool verify : {false, true}) {
                const Run r = Transfer(speed, mode, verify);
                const QString what =
                    QStringLiteral("%1%2").arg(QLatin1String(name), verify ? " --verify" : "");
                if (!r.finished) {
                    std::printf("%-28s %6d  did not finish\n", qPrintable(what), speed);
                    continue;
                }
                if (!verify)
                    plain = r.seconds;
                const double wire = double(r.exchanges) * 20.0 / speed;
                std::printf("%-28s %6d %9.2f %10lld %9.2f %8.2fx\n", qPrintable(what), speed,
                            r.seconds, static_cast<long long>(r.exchanges), wire,
                            plain > 0 ? r.seconds / plain : 0.0);
            }
        }
    }
    return 0;
}
