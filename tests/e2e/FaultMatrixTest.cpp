// The four long transfers of quarvelta-cli (upload all, download all, program download and
// upload) against quarvelta-boardsim on a pseudo-terminal, each with the board's faults: silent,
// wrong echoes, a lost answer, a board that falls silent while it still takes bytes, a bad
// record sum, a slow board, and a simulator that goes away mid-way. A
// failure must end the command non-zero within the link's time-outs, say why on stderr, leave
// every file as it was, and leave the board as a clean run would have, except for the item the
// failure hit.
#include "E2eSupport.h"

#include "data/DataSet.h"
#include "data/SetupFile.h"
#include "link/BoardConstants.h"
#include "link/IntelHex.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <map>
#include <optional>
#include <ostream>

namespace quarvelta::test {
namespace {

enum class Op { UploadAll, DownloadAll, ProgramDownload, ProgramUpload, ProgramUploadTopPage };

// What the board's memory must be after the run.
enum class Board {
    Clean,   // as after a clean run
    Initial, // as before the run
    Partial, // every byte as before or as after a clean run
};

struct MatrixCase {
    const char* name;
    Op op;
    QStringList faults; // quarvelta-boardsim options
    bool fails;
    Board board;
    const char* message;       // on stderr
    const char* gap = nullptr; // what the command does not do yet (the case is skipped)
};

void PrintTo(const MatrixCase& c, std::ostream* os) {
    *os << c.name;
}

QStringList Opts(std::initializer_list<const char*> texts) {
    QStringList r;
    for (const char* t : texts)
        r << QString::fromLatin1(t);
    return r;
}

// The board before every run: no byte 0xFF (which a stray attention would write), and the
// program-load key not armed.
QByteArray InitialMemory() {
    QByteArray m(65536, '\0');
    for (int i = 0; i < m.size(); ++i)
        m[i] = char((i * 37 + 11) % 251);
    m[board::kLoadEnableAddress] = 0;
    return m;
}

// One run of one command in a fresh folder: its inputs, the board's memory and files after it.
struct TransferRun {
    CliResult cli;
    qint64 ms = 0;
    QByteArray memory;
    std::map<QString, QByteArray> filesBefore, filesAfter;
};

std::map<QString, QByteArray> Files(const QString& dir) {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        QFile f(dir + u'/' + name);
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// The command's input files and arguments.
QStringList Prepare(Op op, const QString& dir) {
    const auto path = [&dir](const char* name) { return dir + u'/' + QLatin1String(name); };
    switch (op) {
    case Op::UploadAll:
        WriteFile(path("data.sdt"), SerializeSetupFile(DefaultDataSet(VersionKey())));
        return {QStringLiteral("upload"), QStringLiteral("all"), path("data.sdt")};
    case Op::DownloadAll: {
        DataSet d = DefaultDataSet(VersionKey());
        for (int i = 0; i <= kDataCount; ++i) {
            const QChar type = d.Address[size_t(i)].front();
            d.Value[size_t(i)] = type == u'B'   ? (i * 7 + 3) % 250
                                 : type == u'W' ? 30000 + i
                                                : 87650000 + i;
        }
        WriteFile(path("data.sdt"), SerializeSetupFile(d));
        return {QStringLiteral("--yes"), QStringLiteral("download"), QStringLiteral("all"),
                path("data.sdt")};
    }
    case Op::ProgramDownload: {
        WriteFile(path("P.kdx"), "4,program\r\n");
        WriteFile(path("P.rev"), "PUMP7<0:\r\n");
        QByteArray hex;
        QRandomGenerator g(5);
        for (int at = 0x2000; at < 0x2100; at += 16) {
            QByteArray data(16, '\0');
            for (char& c : data)
                c = char(g.bounded(256));
            hex += HexRecordLine(uint16_t(at), data) + "\r\n";
        }
        WriteFile(path("P.hex"), hex + HexEndRecord() + "\r\n");
        return {QStringLiteral("--yes"), QStringLiteral("program-download"), path("P.kdx")};
    }
    case Op::ProgramUpload:
    case Op::ProgramUploadTopPage:
        // Board type 2's program area reaches FFFFH, which the link cannot address.
        WriteFile(path("P2.kdx"), op == Op::ProgramUpload ? "4,program\r\n" : "2,program\r\n");
        WriteFile(path("P2.rev"), "OLD\r\n");
        WriteFile(path("P2.hex"), ":00000001FF\r\n");
        return {QStringLiteral("program-upload"), path("P2.kdx")};
    }
    return {};
}

TransferRun RunOp(Op op, const QStringList& faults) {
    TransferRun r;
    QTemporaryDir work, sim;
    const QString image = sim.path() + QStringLiteral("/initial.bin");
    const QString dump = sim.path() + QStringLiteral("/dump.bin");
    WriteFile(image, InitialMemory());
    const QStringList args = Prepare(op, work.path());
    r.filesBefore = Files(work.path());
    BoardSim board(Opts({"--board-type", "4", "--load"}) + QStringList{image} +
                   QStringList{QStringLiteral("--dump"), dump} + faults);
    EXPECT_FALSE(board.Device().isEmpty());
    QElapsedTimer timer;
    timer.start();
    r.cli = RunCli(work.path(), QStringList{QStringLiteral("--device"), board.Device()} + args);
    r.ms = timer.elapsed();
    board.Stop();
    QFile f(dump);
    if (f.open(QIODevice::ReadOnly))
        r.memory = f.readAll();
    r.filesAfter = Files(work.path());
    return r;
}

// The first byte that is neither as before nor as after a clean run, or "".
std::string StrayByte(const QByteArray& memory, const QByteArray& clean, Op op) {
    const QByteArray initial = InitialMemory();
    for (int i = 0; i < memory.size(); ++i) {
        const char m = memory[i];
        // A program download that stops in program-load mode leaves the key armed.
        const bool key = op == Op::ProgramDownload && i == board::kLoadEnableAddress &&
                         uint8_t(m) == board::kLoadEnableValue;
        if (m != initial[i] && m != clean[i] && !key)
            return "byte " + std::to_string(i) + " is " + std::to_string(uint8_t(m));
    }
    return {};
}

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrix, EndsCleanlyOrFailsCleanly) {
    const MatrixCase& c = GetParam();
    if (c.gap != nullptr)
        GTEST_SKIP() << c.gap;
    std::optional<TransferRun> clean;
    if (c.board != Board::Initial || !c.fails) {
        clean = RunOp(c.op, {});
        ASSERT_EQ(clean->cli.status, 0) << clean->cli.err.toStdString();
    }
    const TransferRun r = RunOp(c.op, c.faults);
    ASSERT_EQ(r.memory.size(), 65536) << "no memory dump";
    const std::string err = r.cli.err.toStdString();
    if (c.fails) {
        EXPECT_NE(r.cli.status, 0) << err;
        EXPECT_EQ(r.filesAfter, r.filesBefore);
        // The link gives up after 5 s without an answer; a program download adds its 2 s
        // pause. Far less than a hang.
        EXPECT_LT(r.ms, 20000);
    } else {
        EXPECT_EQ(r.cli.status, 0) << err;
        EXPECT_EQ(r.filesAfter, clean->filesAfter);
    }
    EXPECT_TRUE(r.cli.err.contains(QLatin1String(c.message))) << err;
    switch (c.board) {
    case Board::Clean:
        EXPECT_EQ(StrayByte(r.memory, clean->memory, c.op), "");
        EXPECT_TRUE(r.memory == clean->memory);
        break;
    case Board::Initial:
        EXPECT_TRUE(r.memory == InitialMemory());
        break;
    case Board::Partial:
        EXPECT_EQ(StrayByte(r.memory, clean->memory, c.op), "");
        break;
    }
}

// Byte positions on the wire, counted by the board from 1 (1 is the greeting, 2 and 3 switch
// the mode). Upload all reads two bytes per controller byte, so every even position is a high
// address byte; download all writes three.
const MatrixCase kCases[] = {
    {"UploadAll_Clean", Op::UploadAll, {}, false, Board::Initial, ""},
    {"UploadAll_Silent", Op::UploadAll, Opts({"--silent"}), true, Board::Initial,
     "Cannot Communicate with Target Board."},
    {"UploadAll_WrongEchoAt4", Op::UploadAll, Opts({"--wrong-echo-at", "4"}), false, Board::Initial,
     ""},
    {"UploadAll_WrongEchoAt2000", Op::UploadAll, Opts({"--wrong-echo-at", "2000"}), false,
     Board::Initial, ""},
    {"UploadAll_WrongEchoAt4500", Op::UploadAll, Opts({"--wrong-echo-at", "4500"}), false,
     Board::Initial, ""},
    // A data byte lost: no value is taken for it, and the file stays as it was.
    {"UploadAll_LostDataAt2001", Op::UploadAll, Opts({"--lose-reply-at", "2001"}), true,
     Board::Initial, "Process Not Complete"},
    {"UploadAll_Slow", Op::UploadAll, Opts({"--reply-delay-ms", "300", "--slow-every", "1000"}),
     false, Board::Initial, ""},
    {"UploadAll_Killed", Op::UploadAll, Opts({"--exit-after", "2000"}), true, Board::Initial,
     "Process Not Complete"},

    {"DownloadAll_Clean", Op::DownloadAll, {}, false, Board::Clean, ""},
    {"DownloadAll_Silent", Op::DownloadAll, Opts({"--silent"}), true, Board::Initial,
     "Cannot Communicate with Target Board."},
    // The data byte of D940's first byte: the write is repeated.
    {"DownloadAll_WrongEchoAt6", Op::DownloadAll, Opts({"--wrong-echo-at", "6"}), false,
     Board::Clean, ""},
    // The high address byte of label 50's first ON byte: the board may have written elsewhere.
    {"DownloadAll_WrongEchoAt3724", Op::DownloadAll, Opts({"--wrong-echo-at", "3724"}), true,
     Board::Clean, "may have been overwritten"},
    // The low address byte of a CYCLE word of label 95: the other address is the word's own
    // second byte, which the repeat writes again.
    {"DownloadAll_WrongEchoAt6989", Op::DownloadAll, Opts({"--wrong-echo-at", "6989"}), false,
     Board::Clean, ""},
    // The echo of label 50's first ON byte's high address byte lost: the link finishes the
    // sequence as intended before its attention, and writes the value again.
    {"DownloadAll_LostEchoAt3724", Op::DownloadAll, Opts({"--lose-reply-at", "3724"}), false,
     Board::Clean, ""},
    // Silent from that byte on, while still taking bytes: nothing is stored anywhere else.
    {"DownloadAll_SilentFrom3724", Op::DownloadAll, Opts({"--silent-from", "3724"}), true,
     Board::Partial, "Cannot Communicate with Target Board."},
    {"DownloadAll_Slow", Op::DownloadAll, Opts({"--reply-delay-ms", "300", "--slow-every", "1500"}),
     false, Board::Clean, ""},
    {"DownloadAll_Killed", Op::DownloadAll, Opts({"--exit-after", "3000"}), true, Board::Partial,
     "Process Not Complete"},

    {"ProgramDownload_Clean",
     Op::ProgramDownload,
     {},
     false,
     Board::Clean,
     "Program Download Complete!"},
    {"ProgramDownload_Silent", Op::ProgramDownload, Opts({"--silent"}), true, Board::Initial,
     "Cannot Communicate with Target Board."},
    // A byte of the identity shown in the question: only the question is wrong.
    {"ProgramDownload_WrongEchoAt4", Op::ProgramDownload, Opts({"--wrong-echo-at", "4"}), false,
     Board::Clean, "Program Download Complete!"},
    // The low address byte of the load-enable key's write.
    {"ProgramDownload_WrongEchoAt27", Op::ProgramDownload, Opts({"--wrong-echo-at", "27"}), true,
     Board::Clean, "may have been overwritten"},
    // The data byte of the first identity byte written after the program.
    {"ProgramDownload_WrongEchoAt344", Op::ProgramDownload, Opts({"--wrong-echo-at", "344"}), false,
     Board::Clean, "Program Download Complete!"},
    // The echo of the load-enable key's high address byte lost.
    {"ProgramDownload_LostEchoAt26", Op::ProgramDownload, Opts({"--lose-reply-at", "26"}), false,
     Board::Clean, "Program Download Complete!"},
    // The acknowledge of program-load mode lost: no record goes out.
    {"ProgramDownload_LostModeAckAt34", Op::ProgramDownload, Opts({"--lose-reply-at", "34"}), true,
     Board::Partial, "PLC did not Enter Program Mode!"},
    {"ProgramDownload_BadRecordSum", Op::ProgramDownload, Opts({"--bad-sum-at", "5"}), true,
     Board::Partial, "Checksum Error, Program Download Halted!"},
    {"ProgramDownload_Slow", Op::ProgramDownload,
     Opts({"--reply-delay-ms", "300", "--slow-every", "25"}), false, Board::Clean,
     "Program Download Complete!"},
    {"ProgramDownload_Killed", Op::ProgramDownload, Opts({"--exit-after", "200"}), true,
     Board::Partial, "Program Download"},

    {"ProgramUpload_Clean",
     Op::ProgramUpload,
     {},
     false,
     Board::Initial,
     "Program Upload Complete!"},
    {"ProgramUpload_Silent", Op::ProgramUpload, Opts({"--silent"}), true, Board::Initial,
     "Cannot Communicate with Target Board."},
    // The first identity byte's high address byte.
    {"ProgramUpload_WrongEchoAt4", Op::ProgramUpload, Opts({"--wrong-echo-at", "4"}), true,
     Board::Initial, "the program identity could not be read"},
    {"ProgramUpload_WrongEchoAt1000", Op::ProgramUpload, Opts({"--wrong-echo-at", "1000"}), true,
     Board::Initial, "Program Upload Not Complete!"},
    {"ProgramUpload_WrongEchoAt16000", Op::ProgramUpload, Opts({"--wrong-echo-at", "16000"}), true,
     Board::Initial, "Program Upload Not Complete!"},
    {"ProgramUpload_Slow", Op::ProgramUpload,
     Opts({"--reply-delay-ms", "300", "--slow-every", "4000"}), false, Board::Initial,
     "Program Upload Complete!"},
    {"ProgramUpload_Killed", Op::ProgramUpload, Opts({"--exit-after", "8000"}), true,
     Board::Initial, "Program Upload Not Complete!"},
    // Refused before anything is read (it used to read for two minutes, then fail at FF00H).
    {"ProgramUpload_TopPageUnreadable",
     Op::ProgramUploadTopPage,
     {},
     true,
     Board::Initial,
     "cannot be read over the link"},
};

INSTANTIATE_TEST_SUITE_P(Cli, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace quarvelta::test
