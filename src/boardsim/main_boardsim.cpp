// quarvelta-boardsim: the simulated target board on a pseudo-terminal. Prints the device to
// open as its first line, then answers the program byte by byte until SIGTERM or SIGINT.
#include "boardsim/BoardModel.h"
#include "boardsim/ProcessModel.h"
#include "boardsim/PtyBoardServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace quarvelta;

namespace {

// A number in decimal, 0x-prefixed hexadecimal or H-suffixed hexadecimal (as addresses are
// written for the board), within 0..max.
std::optional<int64_t> ParseNumber(QString text, int64_t max) {
    // Blanks around the number go first, so that the tests for a prefix and a suffix see its real
    // ends. Base 10 stays fixed without a marker: "010" is ten, not octal.
    text = text.trimmed();
    int base = 10;
    if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        text = text.mid(2);
        // The prefix is tested before the suffix and only one of them is removed: "0x10" and "10H"
        // both give 16, while "0x10H" leaves "10H", which fails to convert.
        base = 16;
    } else if (text.endsWith(u'h', Qt::CaseInsensitive)) {
        text.chop(1);
        base = 16;
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, base);
    // An empty text, stray characters and a value too large for 64 bits all leave ok false. The
    // explicit range test then keeps the callers' narrowing casts lossless.
    if (!ok || v < 0 || v > max)
        return std::nullopt;
    return v;
}

// Applies the pokes in order and stops at the first bad one, after printing it. Earlier pokes are
// already in memory by then, so the caller has to give up rather than carry on.
bool ApplyPokes(BoardModel& board, const QStringList& pokes, bool word) {
    for (const QString& p : pokes) {
        const qsizetype eq = p.indexOf(u'=');
        // A word also occupies the address after its own, so its last valid address is 65534.
        // Without an "=" the index is -1 and left() returns the whole text; the value then stays
        // empty and the entry is rejected.
        const auto addr = ParseNumber(p.left(eq), word ? 65534 : 65535);
        const auto value = eq < 0 ? std::nullopt : ParseNumber(p.mid(eq + 1), word ? 65535 : 255);
        if (!addr || !value) {
            std::fprintf(stderr, "quarvelta-boardsim: bad %s \"%s\" (ADDR=VALUE)\n",
                         word ? "--poke-word" : "--poke", qPrintable(p));
            return false;
        }
        if (word)
            board.PokeWord(int(*addr), uint16_t(*value));
        else
            board.Poke(int(*addr), uint8_t(*value));
    }
    return true;
}

// Returns the exit status as well as printing, so that main can write "return Fail(...)" for a
// set-up error.
int Fail(const QString& message) {
    std::fprintf(stderr, "quarvelta-boardsim: %s\n", qPrintable(message));
    return 2;
}

// The defaults leave each feature off: speed 0 means no wire time or any line speed, and a
// negative exitAfter means no limit. Zero would not do for exitAfter, because the server would
// then stop at the first byte it handles.
struct Settings {
    int boardType = 'D';
    int wireSpeed = 0;
    int lineSpeed = 0;
    int64_t exitAfter = -1;
    BoardFaults faults;
};

// Reads the options that are plain values; false (after a message) on a bad one.
bool ReadSettings(const QCommandLineParser& p, Settings& s, QString& error) {
    if (p.isSet(QStringLiteral("board-type"))) {
        const QString t = p.value(QStringLiteral("board-type"));
        // The accepted characters are one unbroken run of codes, from '1' (0x31) to 'E' (0x45), so
        // two comparisons cover the punctuation between '9' and 'A' too. Lower-case letters lie
        // above the run and are refused.
        if (t.size() != 1 || t[0].unicode() < '1' || t[0].unicode() > 'E') {
            error = QStringLiteral("--board-type takes one character, 1 to 9, : ; < = > ? @ or A "
                                   "to E");
            return false;
        }
        s.boardType = t[0].unicode();
    }
    // An absent option counts as success and leaves out untouched, so the default already held
    // there survives. On a bad value the message is set, and the || chain below stops there, which
    // keeps the first error as the one reported.
    const auto number = [&](const char* name, int64_t max, int64_t& out) {
        const QString n = QLatin1String(name);
        if (!p.isSet(n))
            return true;
        const auto v = ParseNumber(p.value(n), max);
        if (!v)
            error = QStringLiteral("--%1 takes a number from 0 to %2").arg(n).arg(max);
        else
            out = *v;
        return bool(v);
    };
    // These pass through 64-bit locals because their destinations have other types. corruptStore
    // starts at -1 since 0 is a valid address and could not stand for "not given".
    int64_t speed = 0, lineSpeed = 0, delayMs = 0, corruptStore = -1;
    if (!number("wire-speed", 1'000'000, speed) || !number("line-speed", 1'000'000, lineSpeed) ||
        !number("wrong-echo-at", INT32_MAX, s.faults.wrongEchoAt) ||
        !number("lose-reply-at", INT32_MAX, s.faults.lostReplyAt) ||
        !number("silent-from", INT32_MAX, s.faults.silentFromByte) ||
        !number("reply-delay-ms", 60'000, delayMs) ||
        !number("slow-every", INT32_MAX, s.faults.slowEvery) ||
        !number("bad-sum-at", INT32_MAX, s.faults.badSumAtRecord) ||
        !number("lose-count-at", INT32_MAX, s.faults.lostCountAtRecord) ||
        !number("exit-after", INT32_MAX, s.exitAfter) ||
        !number("corrupt-store", 65535, corruptStore))
        return false;
    s.faults.corruptStoreAddress = int(corruptStore);
    // At 9600 the server works out 10 × 1,000,000,000 / 9600 = 1,041,666 ns for a byte in each
    // direction.
    s.wireSpeed = int(speed);
    s.lineSpeed = int(lineSpeed);
    s.faults.replyDelay = std::chrono::milliseconds(delayMs);
    s.faults.silent = p.isSet(QStringLiteral("silent"));
    return true;
}

void AddOptions(QCommandLineParser& p) {
    p.setApplicationDescription(QStringLiteral(
        "The simulated target board on a pseudo-terminal. The first line printed is the device "
        "for the program's --device; stop it with SIGTERM or Ctrl+C."));
    p.addHelpOption();
    // An entry with a third string takes a value; one without is a plain switch. The names must
    // match those looked up in ReadSettings and main: the parser treats a lookup of an undeclared
    // name as not set, with just a warning at run time.
    p.addOptions({
        {QStringLiteral("board-type"), QStringLiteral("Board type character (default D)."),
         QStringLiteral("C")},
        {QStringLiteral("load"), QStringLiteral("Load the 64 KiB memory image from FILE."),
         QStringLiteral("FILE")},
        {QStringLiteral("dump"), QStringLiteral("Write the memory image to FILE at exit."),
         QStringLiteral("FILE")},
        {QStringLiteral("log"), QStringLiteral("Log every byte in hex to stderr (> to the "
                                               "board, < from it).")},
        {QStringLiteral("wire-speed"),
         QStringLiteral("Emulate the wire time of BITS per second (9600 or 19200)."),
         QStringLiteral("BITS")},
        {QStringLiteral("line-speed"),
         QStringLiteral("The board's own speed in BITS per second: while the program's port is "
                        "set to another, every byte is answered with 00 and never reaches the "
                        "board."),
         QStringLiteral("BITS")},
        {QStringLiteral("demo"),
         QStringLiteral(
             "Run the demo's process behind the board: a set-up controller whose machine "
             "speed, ductors, counts and inputs move with time.")},
        {QStringLiteral("silent"), QStringLiteral("Answer nothing (a dead cable).")},
        {QStringLiteral("wrong-echo-at"),
         QStringLiteral("Alter the answer to the Nth byte received."), QStringLiteral("N")},
        {QStringLiteral("lose-reply-at"),
         QStringLiteral("Lose the answer to the Nth byte received, which the board has taken (a "
                        "byte lost on the line)."),
         QStringLiteral("N")},
        {QStringLiteral("silent-from"),
         QStringLiteral("Answer nothing from the Nth byte received on, while still taking every "
                        "byte (a board whose answers no longer reach the program)."),
         QStringLiteral("N")},
        {QStringLiteral("reply-delay-ms"), QStringLiteral("Answer every byte N ms late."),
         QStringLiteral("N")},
        {QStringLiteral("slow-every"),
         QStringLiteral("With --reply-delay-ms: only the answer to every Kth byte is late."),
         QStringLiteral("K")},
        {QStringLiteral("bad-sum-at"),
         QStringLiteral("Answer the Nth program-load record with a wrong sum."),
         QStringLiteral("N")},
        {QStringLiteral("lose-count-at"),
         QStringLiteral("Lose the count byte of the Nth program-load record on the line: the "
                        "board takes the address as the count and waits for more data."),
         QStringLiteral("N")},
        {QStringLiteral("corrupt-store"),
         QStringLiteral("Store what is written to ADDR with its lowest bit flipped, echoes and "
                        "sums unchanged (a failing memory cell)."),
         QStringLiteral("ADDR")},
        {QStringLiteral("exit-after"),
         QStringLiteral("Drop the line after the Nth byte received, unanswered, as if killed "
                        "(--dump still writes the memory)."),
         QStringLiteral("N")},
        {QStringLiteral("poke"), QStringLiteral("Set a byte (repeatable)."),
         QStringLiteral("ADDR=VALUE")},
        {QStringLiteral("poke-word"), QStringLiteral("Set a word, low byte first (repeatable)."),
         QStringLiteral("ADDR=VALUE")},
    });
}

} // namespace

// Memory is prepared in layers, then the line is opened, announced and served, and the dump comes
// last. The status is 0 after a normal stop, 1 when serving failed and 2 when set-up or the dump
// failed.
int main(int argc, char** argv) {
    // Block the stop signals before anything else, and receive them as a descriptor in the
    // server's poll loop: the memory dump then runs in the normal flow, not in a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopSignals, s);
    // A blocked signal stays pending instead of ending the process. One that arrives during set-up
    // therefore makes the descriptor readable at once, and Run returns on its first poll.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarvelta-boardsim"));
    QCommandLineParser parser;
    AddOptions(parser);
    // Ends the process itself for --help or an unknown option, so the code below sees only options
    // that were declared.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));

    Settings settings;
    QString error;
    if (!ReadSettings(parser, settings, error))
        return Fail(error);
    BoardModel board(settings.boardType);
    board.SetLogging(false); // the server logs itself; the model's record would only grow
    if (parser.isSet(QStringLiteral("load")) &&
        !board.LoadMemory(parser.value(QStringLiteral("load")), &error))
        return Fail(
            QStringLiteral("cannot load %1: %2").arg(parser.value(QStringLiteral("load")), error));
    ProcessModel process(board);
    QElapsedTimer since;
    // The order decides who wins: the demo's defaults overwrite a loaded image, and pokes
    // overwrite both, so "--poke 692=150" replaces the demo's 200. Locations that Tick refreshes,
    // such as the speed word, do not keep a poked value.
    if (parser.isSet(QStringLiteral("demo")))
        process.InitialiseMemory();
    // Byte pokes all come before word pokes, whatever their order on the command line, so a word
    // wins where the two overlap.
    if (!ApplyPokes(board, parser.values(QStringLiteral("poke")), false) ||
        !ApplyPokes(board, parser.values(QStringLiteral("poke-word")), true))
        return 2;
    board.Faults() = settings.faults;

    PtyBoardServer server(board);
    if (!server.Open(error))
        return Fail(error);
    server.SetWireSpeed(settings.wireSpeed);
    server.SetLineSpeed(settings.lineSpeed);
    server.SetStopAfter(settings.exitAfter);
    // The log uses stderr so that stdout carries just the device path for whoever started the
    // simulator.
    if (parser.isSet(QStringLiteral("log")))
        server.SetLog(stderr);
    if (parser.isSet(QStringLiteral("demo"))) {
        // Timing starts here, so that the first tick does not include the set-up before it.
        since.start();
        server.SetOnWake([&] {
            // Tick expects microseconds, hence the division, and the restart makes each call cover
            // only the time since the previous one. The server calls this only when its poll
            // wakes: after two idle seconds a single tick gets 2,000,000 and may move the speed by
            // 2 × 120 = 240 cans per minute.
            process.Tick(MonoTime(since.nsecsElapsed() / 1000));
            since.restart();
        });
    }
    // The server only polls this descriptor and does not close it, so main closes it after Run.
    if (signalFd >= 0)
        server.AddStopDescriptor(signalFd);
    std::printf("%s\n", qPrintable(server.DevicePath()));
    // When stdout is a pipe it is fully buffered, and Run blocks: without the flush a parent
    // waiting for the path would not see it.
    std::fflush(stdout);

    const bool served = server.Run(error);
    int status = 0;
    // A failure while serving gets status 1, so the 2 that Fail returns is dropped. The flow
    // continues, because the memory is still worth dumping.
    if (!served) {
        Fail(error);
        status = 1;
    }
    // Runs after a stop signal, a reached --exit-after and a serving failure alike. If the dump
    // fails too, its 2 replaces the 1.
    if (parser.isSet(QStringLiteral("dump")) &&
        !board.DumpMemory(parser.value(QStringLiteral("dump")), &error))
        status = Fail(
            QStringLiteral("cannot write %1: %2").arg(parser.value(QStringLiteral("dump")), error));
    if (signalFd >= 0)
        ::close(signalFd);
    return status;
}
