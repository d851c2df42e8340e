// The command registry and the terminal session of quarvelta-cli.
#include "cli/CliSession.h"

#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "cli/CliStop.h"
#include "cli/TerminalPrompts.h"
#include "data/ChangeRecorder.h"
#include "link/DevicePort.h"
#include "link/LinkTraceFile.h"
#include "link/RSComm.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace quarvelta::cli {
namespace {

// Filled by the commands' static CliRegister objects before main runs; read-only afterwards.
QList<Command>& Registry() {
    // A static inside the function is built on the first call, so a CliRegister object in another
    // source file can append here whatever order the files' static objects are constructed in.
    static QList<Command> commands;
    return commands;
}

// Plausible set-up values, so that a demo read of the simulated board shows something:
// maximum cycle 48.0 cans, maximum ON 18.0 cans, 25 ms compensation, 100 % gain, feedback on
// for ductors 1 to 4.
void SeedSimulatedBoard(BoardModel& board) {
    board.PokeWord(690, 480);
    board.Poke(692, 180);
    board.Poke(693, 0);
    // One bit for each ductor: 0x0F sets bits 0 to 3.
    board.Poke(694, 0x0F);
    board.Poke(1013, 25);
    board.Poke(1014, 100);
}

class TerminalSession final : public Session {
public:
    explicit TerminalSession(Options options)
        : mOpts(std::move(options)), mIn(stdin), mOut(stdout), mErr(stderr),
          mPrompts(mIn, mErr, isatty(STDIN_FILENO) != 0, mOpts.yes),
          mRecorder(ChangeJournal(DefaultChangeJournalPath()), {[this] { return PortText(); }}),
          mLink(mPrompts, mClock, mOpts.programDir), mTrace(mClock),
          mErrIsTerminal(isatty(STDERR_FILENO) != 0) {
        mRecorder.SetFailureNotice([this](const QString& path, const QString& why) {
            ProgressDone();
            mErr << "quarvelta-cli: the change journal " << path << " cannot be written (" << why
                 << "); the values are written all the same, but not recorded\n";
            mErr.flush();
        });
        mRecorder.Install(mLink);
        if (!mOpts.trace.isEmpty()) {
            if (mTraceFile.Open(mOpts.trace, mClock.Now(), &mTraceProblem)) {
                mTrace.AddSink([this](const LinkTraceLine& line) { mTraceFile.Append(line); });
                mTrace.Watch(mLink);
            }
        }
        if (mOpts.simulate) {
            mBoard = std::make_unique<BoardModel>(mOpts.boardType);
            mBoard->SetLogging(false);
            SeedSimulatedBoard(*mBoard);
        }
    }

    // The order matters. The progress line is ended first so that messages start on a line of
    // their own. The link is closed here because mPort, declared after mLink, is destroyed before
    // it. The trace is flushed before Failure() is read, so that a failure in the last writes is
    // reported too.
    ~TerminalSession() override {
        ProgressDone();
        if (mPort)
            mLink.CloseRSComm();
        mTrace.Flush();
        if (!mTraceFile.Failure().isEmpty())
            mErr << "quarvelta-cli: the trace could not be written completely: "
                 << mTraceFile.Failure() << '\n';
        mOut.flush();
        mErr.flush();
    }

    const Options& Opts() const override { return mOpts; }
    RSComm& Link() override { return mLink; }
    Prompts& UserPrompts() override { return mPrompts; }
    BoardModel* SimulatedBoard() override { return mBoard.get(); }
    LinkObserver* Trace() override { return mTraceFile.IsOpen() ? &mTrace : nullptr; }
    QString TraceProblem() const override { return mTraceProblem; }
    QTextStream& Out() override { return mOut; }
    QTextStream& Err() override { return mErr; }

    bool GoOnline() override {
        if (mLink.OnlineMode && !mLink.CommError)
            return true;
        if (!mPort) {
            if (mBoard)
                mPort = std::make_unique<SimulatedSerialPort>(*mBoard, mClock);
            else
                mPort =
                    std::make_unique<DevicePort>(mClock, mOpts.device, mOpts.programDir, &mPrompts);
        }
        // A fixed device or the simulated board needs no port number (and the simulated board
        // no speed), so that the settings file is needed only for what the options leave open.
        std::optional<int> port;
        if (mOpts.port > 0)
            port = mOpts.port;
        else if (!mOpts.device.isEmpty() || mBoard)
            port = 1;
        std::optional<QString> speed;
        if (!mOpts.speed.isEmpty())
            speed = mOpts.speed;
        else if (mBoard)
            speed = QStringLiteral("9600");
        mLink.SetPortOverride(port, speed);
        mLink.OpenRSComm(*mPort);
        if (!mLink.OnlineMode) {
            mErr << "quarvelta-cli: the target board is not online\n";
            mErr.flush();
            return false;
        }
        return true;
    }

    void Progress(qint64 done, qint64 total, const QString& text) override {
        if (!mErrIsTerminal)
            return;
        const MonoTime now = mClock.Now();
        if (!mProgressShown) {
            mProgressShown = true;
            mProgressStart = now;
        } else if (done < total && now - mLastDraw < std::chrono::milliseconds(50)) {
            return; // redrawing faster than the eye helps nobody and costs the link time
        }
        mLastDraw = now;
        constexpr int kWidth = 30;
        const qint64 filled = total > 0 ? std::clamp<qint64>(done * kWidth / total, 0, kWidth) : 0;
        const double seconds = std::chrono::duration<double>(now - mProgressStart).count();
        mErr << "\r[" << QString(filled, u'#') << QString(kWidth - filled, u'-') << "] " << done
             << '/' << total << ' ' << text;
        if (seconds > 0.2)
            mErr << QStringLiteral("  %1/s").arg(double(done) / seconds, 0, 'f', 0);
        mErr << "\x1b[K";
        mErr.flush();
        SetProgressLineOpen(true);
    }

    void ProgressDone() override {
        if (!mProgressShown)
            return;
        mProgressShown = false;
        SetProgressLineOpen(false);
        mErr << '\n';
        mErr.flush();
    }

private:
    // The port as the change journal names it.
    QString PortText() const {
        if (!mOpts.device.isEmpty())
            return mOpts.device;
        if (mOpts.simulate)
            return QStringLiteral("simulated");
        if (const auto* device = dynamic_cast<const DevicePort*>(mLink.CommPort()))
            return device->DeviceName();
        return QString::number(mLink.PortNumber());
    }

    Options mOpts;
    QTextStream mIn;
    QTextStream mOut;
    QTextStream mErr;
    TerminalPrompts mPrompts;
    SteadyClock mClock;
    ChangeRecorder mRecorder; // before the link, which calls it until it goes
    RSComm mLink;
    LinkTraceFile mTraceFile;
    QString mTraceProblem;
    LinkTrace mTrace; // after the link: it leaves the link before the link goes
    // Declared before mPort, so that the board outlives the simulated port built on it.
    std::unique_ptr<BoardModel> mBoard;
    std::unique_ptr<SerialPort> mPort;
    bool mErrIsTerminal;
    bool mProgressShown = false;
    MonoTime mProgressStart{0};
    MonoTime mLastDraw{0};
};

} // namespace

void RegisterCommand(Command c) {
    Registry().append(std::move(c));
}

// The pointer leads into the registry's own list, so it holds only as long as no command is
// registered afterwards. Of two commands with one name, the first registered is found.
const Command* FindCommand(const QString& name) {
    for (const Command& c : Registry())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Sorts a copy: registration order across source files is not fixed by the language, and sorting
// the registry itself would change what FindCommand's pointers show.
QList<Command> AllCommands() {
    QList<Command> all = Registry();
    std::sort(all.begin(), all.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    return all;
}

std::unique_ptr<Session> CreateTerminalSession(Options options) {
    return std::make_unique<TerminalSession>(std::move(options));
}

} // namespace quarvelta::cli
