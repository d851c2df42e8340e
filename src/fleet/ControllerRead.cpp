/*
 * Reads controllers over serial links into snapshots, with no user present. ReadControllers sorts
 * the fleet into one queue per port and lets worker threads take whole queues, so a port is used
 * by one thread at a time. ReadController opens a link, reads the board's identity, then the data
 * set, then on request the program. Failures come back as text in the snapshot, worded from the
 * step that stopped and the first prompt the link raised. A program failure is kept apart and
 * leaves the controller counted as answered.
 */
#include "fleet/ControllerRead.h"

#include "data/DataTransfer.h"
#include "data/modUtility.h"
#include "link/Clock.h"
#include "link/DevicePort.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace quarvelta {
namespace {

// Nobody sits at a backup: every question is answered as Cancel or No, and the first message
// is kept as the reason a controller could not be read.
class UnattendedPrompts final : public Prompts {
public:
    PromptAnswer Ask(const QString& text, const QString& /*title*/, PromptIcon /*icon*/,
                     PromptButtons buttons) override {
        // Later messages are dropped while one is held. Line breaks become spaces so that the
        // reason fits on one line: "No reply\r\nCheck cable" is kept as "No reply Check cable".
        if (mFirst.isEmpty())
            mFirst = QString(text)
                         .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                         .replace(u'\r', u' ')
                         .simplified();
        // A message with only an Ok button is acknowledged; the other kinds get the answer that
        // declines.
        switch (buttons) {
        case PromptButtons::Ok:
            return PromptAnswer::Ok;
        case PromptButtons::YesNo:
            return PromptAnswer::No;
        default:
            return PromptAnswer::Cancel;
        }
    }
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    const QString& First() const { return mFirst; }
    // Forgets the first message, so that the next one is kept.
    void Forget() { mFirst.clear(); }

private:
    QString mFirst;
};

// Accepts "1" to "99". Text such as "COM3", and numbers out of range such as "100", answer false.
bool PortIsNumber(const QString& port, int& number) {
    bool ok = false;
    number = port.toInt(&ok);
    return ok && number >= 1 && number <= 99;
}

// With the fallback "the controller did not answer" and a first message "Port busy" this gives
// "the controller did not answer (Port busy)".
QString Reason(const UnattendedPrompts& prompts, const QString& fallback) {
    return prompts.First().isEmpty() ? fallback
                                     : fallback + QStringLiteral(" (") + prompts.First() + u')';
}

// Uploads the whole data set through u. snap.data and snap.read are filled only when the transfer
// finished, so a stopped upload leaves no half-read values there, just the problem text.
bool ReadDataSet(RSComm& link, modUtility& u, ControllerSnapshot& snap,
                 const FleetReadOptions& options) {
    DataTransfer t(link, u);
    if (!t.Start(kUploadAll))
        return false;
    // Both ends of the plan count: items 1 to 10 make a total of 10.
    const int total = t.Plan().last - t.Plan().first + 1;
    const DataTransfer::Step step = t.RunToEnd([&] {
        if (options.progress)
            options.progress(snap.name, t.Progress(), total);
    });
    if (step != DataTransfer::Step::Finished) {
        // The index is capped at kDataCount, so a position past the last item still looks up an
        // address within that limit.
        snap.problem = QStringLiteral("the data upload stopped at item %1 (%2)")
                           .arg(t.CurrentItem())
                           .arg(u.gDataSet.Address[size_t(std::min(t.CurrentItem(), kDataCount))]);
        return false;
    }
    // The version key has to be set before the copy, since the snapshot takes the data set as it
    // stands here.
    u.gDataSet.Version = u.gVersionKey;
    snap.data = u.gDataSet;
    snap.read = t.ItemsTransferred();
    return true;
}

// The program set, uploaded as program-upload does into a folder of its own: a program file
// there names the board type, and the files the upload writes are taken from there. Nothing is
// written anywhere else.
void ReadProgram(RSComm& link, UnattendedPrompts& prompts, const FleetController& controller,
                 ControllerSnapshot& snap, const FleetReadOptions& options) {
    // The upload reads the board type from the file written below, so without one there is nothing
    // to start from.
    if (controller.boardType == 0) {
        snap.programProblem = QStringLiteral("the fleet file gives it no board-type");
        return;
    }
    QTemporaryDir dir;
    const QString kdx = dir.filePath(QStringLiteral("program.kdx"));
    QFile file(kdx);
    // The file holds the board type and a line end, for type D the bytes "D\r\n". The flush brings
    // a write error to light here, while it can still be reported as a folder problem.
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray(1, controller.boardType) + "\r\n") < 0 || !file.flush()) {
        snap.programProblem = QStringLiteral("no temporary folder for the upload");
        return;
    }
    file.close();
    // Messages from the identity and data steps are dropped here, so that they cannot be given as
    // the reason for a failed program upload.
    prompts.Forget();
    link.UploadFile(kdx);
    link.InUploadMode(true);
    ProgramUpload upload(link);
    const ProgramTransfer::Step step = upload.RunToEnd([&] {
        if (options.progress)
            options.progress(snap.name, upload.RecordsDone(), upload.RecordsTotal());
    });
    if (step != ProgramTransfer::Step::Finished) {
        // The transfer's own reason comes first, then the first prompt, then a general text, so
        // programProblem is not left empty.
        snap.programProblem = !upload.EndReason().isEmpty() ? upload.EndReason()
                              : prompts.First().isEmpty()   ? QStringLiteral("the upload failed")
                                                            : prompts.First();
        return;
    }
    // A file that cannot be opened is left out without a problem text. The contents are copied
    // into the snapshot because the temporary folder is removed when dir goes out of scope.
    for (const char* name : {"program.rev", "program.hex", "program.lcf"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        if (f.open(QIODevice::ReadOnly))
            snap.program[QLatin1String(name)] = f.readAll();
    }
}

} // namespace

std::unique_ptr<SerialPort> DevicePortOf(const FleetController& controller, Clock& clock) {
    // A number is the link's port number (its device as for any port number); anything else is
    // the device itself, a local one or a serial device server's network address.
    int number = 0;
    // "3" is passed on as no device text at all, while "COM3" or "100" becomes the device text
    // itself.
    if (PortIsNumber(controller.port, number))
        return std::make_unique<DevicePort>(clock, QString(), QString(), nullptr);
    return std::make_unique<DevicePort>(clock, controller.port, QString(), nullptr);
}

ControllerSnapshot ReadController(const FleetController& controller,
                                  const FleetReadOptions& options) {
    ControllerSnapshot snap;
    snap.name = controller.name;
    // Clock, prompts and port are declared before the link, so they are destroyed after it.
    SteadyClock clock;
    UnattendedPrompts prompts;
    std::unique_ptr<SerialPort> port = options.makePort(controller, clock);
    RSComm link(prompts, clock, options.programDir);
    int number = 1;
    PortIsNumber(controller.port, number);
    link.SetPortOverride(number, QString::number(controller.speed));
    link.OpenRSComm(*port);
    if (!link.OnlineMode) {
        snap.problem = Reason(prompts, QStringLiteral("the controller did not answer"));
        snap.readAt = QDateTime::currentDateTimeUtc();
        return snap;
    }
    QString problem;
    const std::optional<BoardSummary> board = ReadBoardSummary(link, &problem);
    modUtility u(options.programDir);
    u.InitDataSets();
    if (!board) {
        snap.problem = Reason(prompts, problem);
    } else {
        snap.board = *board;
        // answered depends on the data set alone; the program step that follows does not change
        // it.
        snap.answered = ReadDataSet(link, u, snap, options);
        if (!snap.answered && !prompts.First().isEmpty())
            snap.problem = Reason(prompts, snap.problem);
        if (snap.answered && options.program)
            ReadProgram(link, prompts, controller, snap, options);
    }
    link.CloseRSComm();
    snap.readAt = QDateTime::currentDateTimeUtc();
    return snap;
}

std::vector<ControllerSnapshot> ReadControllers(const std::vector<FleetController>& controllers,
                                                const FleetReadOptions& options) {
    // One queue of controllers per port, in the fleet's order.
    QMap<QString, std::vector<size_t>> byPort;
    // The queues are copied to a vector so that workers can pick them by index. With ports 3, 5, 3
    // the queues are {0, 2} and {1}.
    std::vector<std::vector<size_t>> queues;
    for (size_t i = 0; i < controllers.size(); ++i)
        byPort[controllers[i].port].push_back(i);
    for (const std::vector<size_t>& q : byPort)
        queues.push_back(q);
    // Sized before any thread starts. Each worker writes only the elements of its own queues and
    // the vector never grows meanwhile, so the writes need no lock.
    std::vector<ControllerSnapshot> results(controllers.size());
    std::mutex progressLock;
    FleetReadOptions own = options;
    if (options.progress)
        own.progress = [&](const QString& name, int done, int total) {
            const std::lock_guard<std::mutex> hold(progressLock);
            options.progress(name, done, total);
        };
    std::atomic<size_t> nextQueue{0};
    const auto worker = [&] {
        // The atomic increment gives each queue to exactly one worker. A worker that finishes
        // early takes the next queue, and stops once the index passes the end.
        for (size_t q = nextQueue++; q < queues.size(); q = nextQueue++)
            for (size_t i : queues[q])
                results[i] = ReadController(controllers[i], own);
    };
    // Five queues with jobs at 2 start two threads, with jobs at 8 five. An empty fleet has no
    // queues, starts no thread and returns an empty result.
    const size_t jobs =
        options.jobs > 0 ? std::min(size_t(options.jobs), queues.size()) : queues.size();
    // QThreads, so that the serial ports made on them find the thread data Qt expects.
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t j = 0; j < jobs; ++j) {
        threads.emplace_back(QThread::create(worker));
        threads.back()->start();
    }
    // The workers use locals of this function by reference, and a QThread must not be destroyed
    // while it runs, so all are waited for before returning.
    for (const std::unique_ptr<QThread>& t : threads)
        t->wait();
    return results;
}

} // namespace quarvelta
