// One byte lost on the line, at every position of every kind of operation, one position per
// run (an answer of the board, or a byte on its way to it): a value is reported only when it was
// read, and the board's memory changes only at the operation's own bytes, or at bytes the link
// names as possibly overwritten, also once the program has greeted the board again and read
// from it. Also the wire of single losses, a board that falls silent, and the PLS commands.
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "data/DataSet.h"
#include "data/DataTransfer.h"
#include "data/modUtility.h"
#include "link/Address.h"
#include "link/BoardConstants.h"
#include "link/IntelHex.h"
#include "link/PlsLink.h"
#include "link/ProgramTransfer.h"
#include "link/RSComm.h"
#include "support/ForwardingPort.h"
#include "support/ScriptedPrompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quarvelta::test {
namespace {

using Memory = std::array<uint8_t, 65536>;

// Loses the n-th byte the board answers, or the n-th byte sent to it (1-based, counted from
// Arm()); 0 loses none.
class LosingLine final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;

    void Arm(int loseAt, bool request = false) {
        mLoseAt = request ? -1 : loseAt;
        mDropAt = request ? loseAt : -1;
        mReplies = mSent = 0;
    }
    int Replies() const { return mReplies; }
    int Sent() const { return mSent; }

    bool Send(const QByteArray& bytes) override {
        QByteArray out;
        for (char c : bytes)
            if (++mSent != mDropAt)
                out.append(c);
        return out.isEmpty() || mIn.Send(out);
    }

    int BytesWaiting() override {
        if (mHeld < 0 && mIn.BytesWaiting() > 0)
            Take();
        return mHeld >= 0 ? 1 : 0;
    }
    int ReadByte() override {
        BytesWaiting();
        return std::exchange(mHeld, -1);
    }
    void DiscardInput() override {
        mHeld = -1;
        mIn.DiscardInput();
    }
    bool WaitForByte(MonoTime deadline) override {
        while (mHeld < 0) {
            if (!mIn.WaitForByte(deadline))
                return false;
            Take();
        }
        return true;
    }

private:
    void Take() {
        const int b = mIn.ReadByte();
        if (b >= 0 && ++mReplies != mLoseAt)
            mHeld = b;
    }

    int mLoseAt = -1;
    int mDropAt = -1;
    int mReplies = 0;
    int mSent = 0;
    int mHeld = -1;
};

// A link on a fake clock, through a LosingLine, to a simulated board whose memory holds a
// pattern without 0xFF (which a stray attention would store).
struct Rig {
    explicit Rig(int boardType) : board(boardType) {
        for (int i = 0; i < 65536; ++i)
            board.Poke(i, uint8_t((i * 37 + 11) % 251));
        board.Poke(board::kLoadEnableAddress, 0);
        board.Poke(10, 42);
    }
    // Opens the link; the loss counts from the first byte after the greeting.
    void Open(int loseAt, bool request = false) {
        initial = board.Memory();
        link.OpenRSComm(line);
        ASSERT_TRUE(link.OnlineMode);
        line.Arm(loseAt, request);
        prompts.Clear();
    }
    QString Path(const char* name) const { return dir.path() + u'/' + QLatin1String(name); }

    QTemporaryDir dir;
    FakeClock clock;
    BoardModel board;
    SimulatedSerialPort port{board, clock};
    LosingLine line{port};
    ScriptedPrompts prompts;
    RSComm link{prompts, clock, dir.path()};
    Memory initial{};
};

// What one run of an operation claimed.
struct Outcome {
    std::set<int> own;              // the bytes the operation is meant to change
    std::vector<std::string> wrong; // values reported as read that are not the board's
    bool done = false;              // the operation reported success
};

// The value the board holds at an address text, as a read computes it.
int64_t BoardValue(const BoardModel& board, const QString& address) {
    const ParsedAddress a = ParseAddress(address).address;
    std::array<int, 4> bytes{};
    for (int i = 0; i < a.Width(); ++i)
        bytes[size_t(i)] = board.Peek(int(a.number) + i);
    return JoinValue(a, bytes);
}

std::set<int> BytesOf(const QString& address) {
    const ParsedAddress a = ParseAddress(address).address;
    std::set<int> r;
    for (int i = 0; i < a.Width(); ++i)
        r.insert(int(a.number) + i);
    return r;
}

bool Succeeded(const RSComm& link) {
    return link.LastResult() == LinkResult::Ok && !link.CommError;
}

Outcome Read(Rig& r, const char* address) {
    const QString add = QString::fromLatin1(address);
    const QString v = r.link.RSRead(add);
    Outcome o;
    o.done = Succeeded(r.link);
    if (o.done && v.toLongLong() != BoardValue(r.board, add))
        o.wrong.push_back(std::string(address) + " read as " + v.toStdString());
    return o;
}

Outcome Write(Rig& r, const char* address, const char* value) {
    const QString add = QString::fromLatin1(address);
    r.link.RSWrite(add, QString::fromLatin1(value));
    Outcome o;
    o.own = BytesOf(add);
    o.done = Succeeded(r.link);
    return o;
}

// The set-up items of a data set, with values that fill every byte of them.
void FillSetupValues(modUtility& u) {
    u.InitDataSets();
    const int32_t values[] = {300, 109, 25, 100, 3, 7};
    for (int i = kFirstSetupItem; i <= kLastSetupItem; ++i)
        u.gDataSet.Value[size_t(i)] = values[i - kFirstSetupItem];
}

Outcome DataDownload(Rig& r) {
    modUtility u(r.dir.path());
    FillSetupValues(u);
    DataTransfer t(r.link, u);
    EXPECT_TRUE(t.Start(kDownloadSetup));
    Outcome o;
    o.done = t.RunToEnd() == DataTransfer::Step::Finished;
    for (int i = kFirstSetupItem; i <= kLastSetupItem; ++i)
        for (int b : BytesOf(u.gDataSet.Address[size_t(i)]))
            o.own.insert(b);
    return o;
}

Outcome DataUpload(Rig& r) {
    modUtility u(r.dir.path());
    FillSetupValues(u);
    DataTransfer t(r.link, u);
    EXPECT_TRUE(t.Start(kUploadSetup));
    Outcome o;
    o.done = t.RunToEnd() == DataTransfer::Step::Finished;
    for (int i = kFirstSetupItem; i <= kLastSetupItem; ++i) {
        const QString& add = u.gDataSet.Address[size_t(i)];
        if (t.ItemsTransferred()[size_t(i)] &&
            u.gDataSet.Value[size_t(i)] != BoardValue(r.board, add))
            o.wrong.push_back(add.toStdString() + " uploaded as " +
                              std::to_string(u.gDataSet.Value[size_t(i)]));
    }
    return o;
}

void WriteText(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QByteArray ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two records at 2000H for a configuration board.
constexpr int kProgramAt = 0x2000;
constexpr int kProgramBytes = 32;

QByteArray ProgramBytes() {
    QByteArray data(kProgramBytes, '\0');
    for (int i = 0; i < kProgramBytes; ++i)
        data[i] = char((i * 53 + 7) % 256); // holds 0x01, 0x02 and 0xFF: mode bytes, attention
    return data;
}

void PrepareProgramDownload(Rig& r) {
    WriteText(r.Path("P.kdx"), ":,program\r\n");
    WriteText(r.Path("P.rev"), "PUMP7<0:\r\n");
    WriteText(r.Path("P.lcf"), "@" + QByteArray(34, '0') + "200110003%\r\n");
    const QByteArray data = ProgramBytes();
    WriteText(r.Path("P.hex"), HexRecordLine(kProgramAt, data.left(16)) + "\r\n" +
                                   HexRecordLine(kProgramAt + 16, data.mid(16)) + "\r\n" +
                                   HexEndRecord() + "\r\n");
    r.link.DownloadFile(r.Path("P.kdx"));
    ASSERT_TRUE(r.link.ValidProgram());
}

// The bytes a program download may change.
Outcome ProgramDownloadBytes() {
    Outcome o;
    for (int i = 0; i < kProgramBytes; ++i)
        o.own.insert(kProgramAt + i);
    o.own.insert({board::kLoadEnableAddress, board::kFaultCodeAddress});
    for (int i = 0; i < 3; ++i)
        o.own.insert(board::kConfigAddress + i);
    for (int i = 0; i < 10; ++i)
        o.own.insert(board::kIdentAddress + i);
    return o;
}

Outcome ProgramDownloadRun(Rig& r) {
    r.prompts.Answer(PromptAnswer::Yes);
    r.link.DumpProgram();
    Outcome o = ProgramDownloadBytes();
    o.done = r.link.TransferComplete();
    return o;
}

// A download abandoned (its window closed) once the board is armed, or once it is loading: the
// clean stop disarms the board, or takes it out of program-load mode.
Outcome ProgramStopRun(Rig& r, bool loading) {
    r.prompts.Answer(PromptAnswer::Yes);
    auto d = std::make_unique<ProgramDownload>(r.link);
    while (!d->Ended() && (loading ? d->RecordsDone() == 0 : d->PauseLeftMs() == 0))
        d->Next();
    const bool endedItself = d->Ended();
    d.reset();
    Outcome o = ProgramDownloadBytes();
    o.done = !endedItself && !r.link.CommError; // the stop went as in a clean run
    return o;
}

void PrepareProgramUpload(Rig& r) {
    WriteText(r.Path("U.kdx"), "4,program\r\n");
    WriteText(r.Path("U.rev"), "OLD\r\n");
    WriteText(r.Path("U.hex"), ":00000001FF\r\n");
    r.link.UploadFile(r.Path("U.kdx"));
    r.link.InUploadMode(true);
}

Outcome ProgramUploadRun(Rig& r) {
    r.link.UploadProgram();
    Outcome o;
    o.done = r.link.TransferComplete();
    if (!o.done) {
        if (ReadText(r.Path("U.hex")) != ":00000001FF\r\n" ||
            ReadText(r.Path("U.rev")) != "OLD\r\n")
            o.wrong.push_back("a failed upload changed the file set");
        return o;
    }
    const HexImage image = ParseIntelHex(ReadText(r.Path("U.hex")));
    for (const HexRecord& rec : image.records)
        for (qsizetype i = 0; i < rec.data.size(); ++i)
            if (uint8_t(rec.data[i]) != r.board.Peek(rec.address + int(i)))
                o.wrong.push_back("HEX byte " + std::to_string(rec.address + i) + " is " +
                                  std::to_string(uint8_t(rec.data[i])));
    const QByteArray rev = ReadText(r.Path("U.rev"));
    for (int i = 0; i < 8; ++i)
        if (uint8_t(rev[i]) != r.board.Peek(board::kIdentAddress + i))
            o.wrong.push_back("ident byte " + std::to_string(i) + " is " +
                              std::to_string(uint8_t(rev[i])));
    return o;
}

struct Kind {
    const char* name;
    int boardType;
    std::function<void(Rig&)> prepare; // before the link opens (files, the board's values)
    std::function<Outcome(Rig&)> run;
    int maxPositions = 0; // 0: every answer of a clean run
};

const Kind kKinds[] = {
    {"ReadByte", 'D', [](Rig& r) { r.board.Poke(692, 109); },
     [](Rig& r) { return Read(r, "B692"); }},
    {"ReadWord", 'D', [](Rig& r) { r.board.PokeWord(690, 500); },
     [](Rig& r) { return Read(r, "W690"); }},
    {"ReadDouble", 'D',
     [](Rig& r) {
         r.board.PokeWord(940, 1234);
         r.board.PokeWord(942, 5678);
     },
     [](Rig& r) { return Read(r, "D940"); }},
    {"WriteByte", 'D', {}, [](Rig& r) { return Write(r, "B300", "5"); }},
    {"WriteWord", 'D', {}, [](Rig& r) { return Write(r, "W690", "300"); }},
    // 65535 in the high word: data bytes 0xFF, which the board stores like any other.
    {"WriteDouble", 'D', {}, [](Rig& r) { return Write(r, "D940", "655359999"); }},
    {"BitWrite", 'D', [](Rig& r) { r.board.Poke(100, 0xF0); },
     [](Rig& r) { return Write(r, "B100.3", "1"); }},
    {"DataDownload", 'D', {}, DataDownload},
    {"DataUpload", 'D', {}, DataUpload},
    {"ProgramDownload", ':', PrepareProgramDownload, ProgramDownloadRun},
    {"ProgramStopArmed", ':', PrepareProgramDownload,
     [](Rig& r) { return ProgramStopRun(r, false); }},
    {"ProgramStopLoading", ':', PrepareProgramDownload,
     [](Rig& r) { return ProgramStopRun(r, true); }},
    // The identity, then the first records of the area (every record is read alike).
    {"ProgramUpload", '4', PrepareProgramUpload, ProgramUploadRun, 20 + 3 * 32},
};

void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.name;
}

// How one run with a lost answer ended, against a clean run's memory.
struct RunResult {
    std::vector<std::string> strays; // bytes changed outside the own ones, not named
    std::vector<std::string> wrong;  // values reported wrongly, own bytes with a third value
    std::vector<std::string> namedUnchanged; // named as possibly overwritten, and unchanged
    bool named = false;
    bool failed = false;
};

RunResult RunWithLoss(const Kind& k, int position, const Memory& clean, bool request = false) {
    Rig r(k.boardType);
    if (k.prepare)
        k.prepare(r);
    r.Open(position, request);
    const Outcome o = k.run(r);
    RunResult res;
    res.wrong = o.wrong;
    res.failed = !o.done;
    const std::vector<int> named = r.link.PossiblyOverwritten();
    res.named = !named.empty();
    // The next start of the program greets the board and reads from it.
    r.link.OpenRSComm(r.line);
    if (r.link.RSRead(QStringLiteral("B10")) != QStringLiteral("42"))
        res.wrong.push_back("the next read of B10 did not give 42");
    for (int a = 0; a < 65536; ++a) {
        const uint8_t now = r.board.Peek(a);
        const bool isNamed = std::find(named.begin(), named.end(), a) != named.end();
        const std::string what = "B" + std::to_string(a) + " is " + std::to_string(now);
        if (!o.own.count(a)) {
            if (now != r.initial[size_t(a)] && !isNamed)
                res.strays.push_back(what);
            else if (now == r.initial[size_t(a)] && isNamed)
                res.namedUnchanged.push_back(what);
            continue;
        }
        const bool armedKey =
            a == board::kLoadEnableAddress && now == board::kLoadEnableValue && !o.done;
        if (now != r.initial[size_t(a)] && now != clean[size_t(a)] && !armedKey && !isNamed)
            res.wrong.push_back(what + " (neither before nor after)");
        else if (o.done && named.empty() && now != clean[size_t(a)])
            res.wrong.push_back(what + " after a success");
    }
    return res;
}

class LostByte : public ::testing::TestWithParam<Kind> {};

TEST_P(LostByte, NoWrongValueAndNoStrayWriteAtAnyPosition) {
    const Kind& k = GetParam();
    Memory clean{};
    int positions = 0;
    {
        Rig r(k.boardType);
        if (k.prepare)
            k.prepare(r);
        r.Open(0);
        const Outcome o = k.run(r);
        ASSERT_TRUE(o.done);
        ASSERT_TRUE(o.wrong.empty());
        clean = r.board.Memory();
        positions = r.line.Replies();
        if (k.maxPositions > 0)
            positions = std::min(positions, k.maxPositions);
    }
    int strays = 0, wrong = 0, named = 0, failed = 0;
    std::string first;
    for (int p = 1; p <= positions; ++p) {
        const RunResult res = RunWithLoss(k, p, clean);
        strays += res.strays.empty() ? 0 : 1;
        wrong += res.wrong.empty() ? 0 : 1;
        named += res.named ? 1 : 0;
        failed += res.failed ? 1 : 0;
        if (first.empty() && !(res.strays.empty() && res.wrong.empty()))
            first = "answer " + std::to_string(p) +
                    " lost: " + (res.strays.empty() ? res.wrong.front() : res.strays.front());
    }
    std::printf("%-18s %3d positions: %3d wrote another byte, %3d reported a wrong value, "
                "%3d named bytes, %3d failed\n",
                k.name, positions, strays, wrong, named, failed);
    EXPECT_EQ(strays, 0) << first;
    EXPECT_EQ(wrong, 0) << first;
}

// The other single loss: a byte that never reaches the board. Where the board then takes the
// rest of a write's sequence as another address, the answer to the link's attention shows it,
// and the link names exactly that byte.
class LostRequest : public ::testing::TestWithParam<Kind> {};

TEST_P(LostRequest, AByteThatNeverReachesTheBoardIsNamedWhereItLands) {
    const Kind& k = GetParam();
    Memory clean{};
    int positions = 0;
    {
        Rig r(k.boardType);
        if (k.prepare)
            k.prepare(r);
        r.Open(0);
        k.run(r);
        clean = r.board.Memory();
        positions = r.line.Sent();
    }
    for (int p = 1; p <= positions; ++p) {
        SCOPED_TRACE("byte " + std::to_string(p) + " sent never arrived");
        const RunResult res = RunWithLoss(k, p, clean, true);
        EXPECT_TRUE(res.strays.empty()) << res.strays.front();
        EXPECT_TRUE(res.wrong.empty()) << res.wrong.front();
        EXPECT_TRUE(res.namedUnchanged.empty()) << res.namedUnchanged.front();
    }
}

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostByte, ::testing::ValuesIn(kKinds), KindName);

// Program-load records are not address sequences: a record byte that never arrives leaves the
// board short of one byte of that record (the sum does not come, and the download stops).
std::vector<Kind> AddressSequenceKinds() {
    std::vector<Kind> r;
    for (const Kind& k : kKinds)
        if (k.boardType == 'D')
            r.push_back(k);
    return r;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostRequest, ::testing::ValuesIn(AddressSequenceKinds()), KindName);

// The wire and the outcome of single losses, byte by byte: B300 := 5 is FF 02 | 01 2C 05 after
// the greeting, a read of B692 FF 01 | 02 B4.
struct WireCase {
    const char* name;
    const char* address;
    const char* value; // nullptr: a read
    int position;      // 1-based after the greeting
    bool request;      // the byte sent is lost, not its answer
    const char* wire;  // every byte the board received, in hex
    LinkResult result;
    std::vector<int> named;
    const char* warning; // the start of the one message, or nullptr for none
};

void PrintTo(const WireCase& c, std::ostream* os) {
    *os << c.name;
}

class LostByteWire : public ::testing::TestWithParam<WireCase> {};

const char* const kLostWarning = "A reply was lost while writing B300, and the board's answer to "
                                 "the resynchronisation shows that it took another address.\r"
                                 "The byte at B";

TEST_P(LostByteWire, CompletesTheSequenceThenResynchronises) {
    const WireCase& c = GetParam();
    Rig r('D');
    r.board.Poke(692, 109);
    r.Open(c.position, c.request);
    const Memory before = r.board.Memory();
    r.board.ClearTraffic();
    const QString add = QString::fromLatin1(c.address);
    QString value;
    if (c.value != nullptr)
        r.link.RSWrite(add, QString::fromLatin1(c.value));
    else
        value = r.link.RSRead(add);
    EXPECT_EQ(r.board.SentBytes().toHex(' ').toStdString(), c.wire);
    EXPECT_EQ(r.link.LastResult(), c.result);
    EXPECT_FALSE(r.link.CommError);
    EXPECT_EQ(r.link.PossiblyOverwritten(), c.named);
    if (c.warning != nullptr) {
        ASSERT_EQ(r.prompts.Messages().size(), 1u);
        EXPECT_TRUE(r.prompts.Last().text.startsWith(QString::fromLatin1(c.warning)))
            << r.prompts.Last().text.toStdString();
    } else {
        EXPECT_TRUE(r.prompts.Messages().empty());
    }
    if (c.value == nullptr) {
        EXPECT_EQ(value, c.result == LinkResult::Ok ? QStringLiteral("109") : QStringLiteral("0"));
        EXPECT_TRUE(r.board.Memory() == before);
        return;
    }
    Memory expected = before;
    expected[300] = 5;
    for (int n : c.named)
        expected[size_t(n)] = 0xFF; // the attention, stored where the late bytes pointed
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(r.board.Peek(int(i)), expected[i]) << "B" << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostByteWire,
    ::testing::Values(
        // The answer to the mode byte: attention again, then the mode byte again.
        WireCase{"ModeAckLost",
                 "B300",
                 "5",
                 2,
                 false,
                 "ff 02 ff ff 02 01 2c 05",
                 LinkResult::Ok,
                 {},
                 nullptr},
        // Echoes lost: the rest of the sequence, attention (answered 0x55), the whole write again.
        WireCase{"HighEchoLost",
                 "B300",
                 "5",
                 3,
                 false,
                 "ff 02 01 2c 05 ff ff 02 01 2c 05",
                 LinkResult::Ok,
                 {},
                 nullptr},
        WireCase{"LowEchoLost",
                 "B300",
                 "5",
                 4,
                 false,
                 "ff 02 01 2c 05 ff ff 02 01 2c 05",
                 LinkResult::Ok,
                 {},
                 nullptr},
        WireCase{"DataEchoLost",
                 "B300",
                 "5",
                 5,
                 false,
                 "ff 02 01 2c 05 ff ff 02 01 2c 05",
                 LinkResult::Ok,
                 {},
                 nullptr},
        // A byte that never arrived: the board took the rest one position late, and stored
        // the attention there (echoed, not acknowledged); the second attention is answered.
        WireCase{"HighByteNeverArrived",
                 "B300",
                 "5",
                 3,
                 true,
                 "ff 02 2c 05 ff ff ff 02 01 2c 05",
                 LinkResult::Ok,
                 {0x2C05},
                 kLostWarning},
        WireCase{"LowByteNeverArrived",
                 "B300",
                 "5",
                 4,
                 true,
                 "ff 02 01 05 ff ff ff 02 01 2c 05",
                 LinkResult::Ok,
                 {0x0105},
                 kLostWarning},
        // ... at the value's own byte, which the repeat writes again: nothing to name.
        WireCase{"DataByteNeverArrived",
                 "B300",
                 "5",
                 5,
                 true,
                 "ff 02 01 2c ff ff ff 02 01 2c 05",
                 LinkResult::Ok,
                 {},
                 nullptr},
        // A read's data byte lost: no value, and attention finds the board between sequences.
        WireCase{"ReadDataLost",
                 "B692",
                 nullptr,
                 4,
                 false,
                 "ff 01 02 b4 ff",
                 LinkResult::CommFailure,
                 {},
                 nullptr},
        // The high byte's echo lost: attention is the low byte (a read of 02FF), then attention.
        WireCase{"ReadEchoLost",
                 "B692",
                 nullptr,
                 3,
                 false,
                 "ff 01 02 ff ff",
                 LinkResult::CommFailure,
                 {},
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A board that hears but no longer answers, from the high address byte of a write on: the link
// completes the address, then holds the data byte back, asks after 5 s, and stores nothing.
TEST(LostByteMute, ASilentBoardKeepsTheAddressAndStoresNothing) {
    Rig r('D');
    r.Open(0);
    r.board.ClearTraffic();
    r.board.Faults().silentFromByte = r.board.BytesReceived() + 3;
    std::vector<MonoTime> asked;
    const MonoTime start = r.clock.Now();
    r.prompts.OnShow(
        [&](const ScriptedPrompts::Shown&) { asked.push_back(r.clock.Now() - start); });
    const Memory before = r.board.Memory();
    r.link.RSWrite(QStringLiteral("B300"), QStringLiteral("5"));
    EXPECT_EQ(r.board.SentBytes().toHex(' ').toStdString(), "ff 02 01 2c");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Seconds(5.0));
    EXPECT_TRUE(r.link.CommError);
    EXPECT_TRUE(r.board.Memory() == before);
    EXPECT_TRUE(r.link.PossiblyOverwritten().empty());
}

// PLS boards count a command's values whatever they are: after a lost answer the rest of the
// values goes out before attention, so the board runs the command intended or none; a word or
// recall whose answer was lost gives no value.
struct PlsKind {
    const char* name;
    std::function<bool(PlsLink&, PlsState&)> run; // false: a value reported is not the board's
    std::function<bool(const PlsState&)> intended;
};

void PrintTo(const PlsKind& k, std::ostream* os) {
    *os << k.name;
}

bool SameChannels(const PlsState& a, const PlsState& b) {
    for (size_t i = 0; i < a.channels.size(); ++i) {
        const PlsChannel& x = a.channels[i];
        const PlsChannel& y = b.channels[i];
        if (x.kind != y.kind || x.on != y.on || x.off != y.off || x.onDivisions != y.onDivisions ||
            x.offDivisions != y.offDivisions)
            return false;
    }
    return a.scaleFactor == b.scaleFactor && a.offset == b.offset && a.config == b.config;
}

PlsState PlsBoard() {
    PlsState s;
    s.scaleFactor = 360;
    s.offset = 10;
    s.rawPosition = 110; // position 100
    s.channels[3] = {PlsChannel::Kind::Single, 10, 20, 0, 0};
    return s;
}

const PlsKind kPlsKinds[] = {
    {"WordRead",
     [](PlsLink& p, PlsState& s) {
         const QString v = p.PLSScaleFactor();
         return v == QStringLiteral("-9999") || v.trimmed().toInt() == s.scaleFactor;
     },
     {}},
    {"Recall",
     [](PlsLink& p, PlsState& s) {
         return !p.RecallChannel(3) || (p.ChannelRecallPos() == s.channels[3].on &&
                                        p.ChannelRecallState() == int(s.Output(3)));
     },
     {}},
    {"SetOffset", [](PlsLink& p, PlsState&) { return p.SetPLSOffset(50) || true; },
     [](const PlsState& s) { return s.offset == 60; }},
    {"PulseTrain", [](PlsLink& p, PlsState&) { return p.PulseTrain(4, 10, 20, 300) || true; },
     [](const PlsState& s) {
         const PlsChannel& c = s.channels[4];
         return c.kind == PlsChannel::Kind::Pulse && c.on == 300 && c.onDivisions == 10 &&
                c.offDivisions == 20;
     }},
};

class LostPlsAnswer : public ::testing::TestWithParam<PlsKind> {};

TEST_P(LostPlsAnswer, TheBoardRunsTheIntendedCommandOrNoneAndNoValueIsGuessed) {
    const PlsKind& k = GetParam();
    int positions = 0;
    PlsState intended;
    {
        Rig r('E');
        r.board.Pls() = PlsBoard();
        r.Open(0);
        PlsLink pls(r.link);
        ASSERT_TRUE(k.run(pls, r.board.Pls()));
        positions = r.line.Replies();
        intended = r.board.Pls();
        if (k.intended) {
            ASSERT_TRUE(k.intended(intended));
        }
    }
    for (int p = 1; p <= positions; ++p) {
        SCOPED_TRACE("answer " + std::to_string(p) + " lost");
        Rig r('E');
        r.board.Pls() = PlsBoard();
        r.Open(p);
        PlsLink pls(r.link);
        EXPECT_TRUE(k.run(pls, r.board.Pls()));
        // The next start of the program greets the board and reads from it.
        r.link.OpenRSComm(r.line);
        EXPECT_EQ(pls.PLSScaleFactor(), QStringLiteral(" 360"));
        const PlsState& now = r.board.Pls();
        EXPECT_TRUE(SameChannels(now, PlsBoard()) || SameChannels(now, intended));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostPlsAnswer, ::testing::ValuesIn(kPlsKinds),
                         [](const ::testing::TestParamInfo<PlsKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace quarvelta::test
