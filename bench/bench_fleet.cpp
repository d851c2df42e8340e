// What reading a fleet in parallel costs: one controller backed up alone, then 16 at once, each
// an in-process simulated board answering every byte after the wire time of 19200 bit/s on its
// own link and thread, into a fresh repository each time. The ratio of the two is what the
// parallel reading adds (the aim: at most 1.5).
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "fleet/BackupRepository.h"
#include "fleet/ControllerRead.h"
#include "fleet/FleetBackup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

using namespace quarvelta;

namespace {

constexpr int kSpeed = 19200;

struct Run {
    double seconds = 0;
    bool ok = false;
};

Run Backup(int controllers) {
    QTemporaryDir dir;
    std::map<QString, std::unique_ptr<BoardModel>> boards;
    Fleet fleet;
    for (int i = 1; i <= controllers; ++i) {
        const QString name = QStringLiteral("press-%1").arg(i);
        auto b = std::make_unique<BoardModel>('D');
        b->SetLogging(false);
        b->Faults().replyDelay = MonoTime(20'000'000 / kSpeed); // 20 bits out and back
        boards[name] = std::move(b);
        fleet.controllers.push_back({name, QStringLiteral("sim:") + name, kSpeed, {}});
    }
    FleetReadOptions o;
    o.programDir = dir.path();
    o.makePort = [&](const FleetController& c, Clock& clock) -> std::unique_ptr<SerialPort> {
        return std::make_unique<SimulatedSerialPort>(*boards.at(c.name), clock);
    };
    QString why;
    auto repo = BackupRepository::Open(dir.filePath(QStringLiteral("repo")), true, &why);
    QElapsedTimer t;
    t.start();
    const std::vector<ControllerSnapshot> snaps = ReadControllers(fleet.controllers, o);
    const BackupResult r = RecordBackup(*repo, fleet, snaps, {});
    Run run;
    run.seconds = double(t.nsecsElapsed()) / 1e9;
    run.ok = r.error.isEmpty() && r.AllAnswered() && !r.commit.isEmpty();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Run one = Backup(1);
    const Run sixteen = Backup(16);
    std::printf("controllers  seconds  ok\n");
    std::printf("%11d  %7.2f  %s\n", 1, one.seconds, one.ok ? "yes" : "NO");
    std::printf("%11d  %7.2f  %s\n", 16, sixteen.seconds, sixteen.ok ? "yes" : "NO");
    std::printf("16 at once take %.2f times the time of one\n", sixteen.seconds / one.seconds);
    return one.ok && sixteen.ok ? 0 : 1;
}
