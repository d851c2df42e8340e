// A wrong echo inside a write's address sequence leaves the board in the middle of it. The link
// finishes the sequence before it repeats the write, so that the board never takes the repeat's
// attention bytes as the rest of the old sequence. Checked against the simulator and against an
// independent model of the wire protocol fed with the same bytes.
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "data/DataTransfer.h"
#include "data/modUtility.h"
#include "link/Address.h"
#include "link/RSComm.h"
#include "support/ForwardingPort.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace quarvelta::test {
namespace {

using Memory = std::array<uint8_t, 65536>;

// The board's read and write protocol as the wire description gives it, and nothing more:
// attention (0xFF) where a sequence may start selects a mode and is acknowledged (0x55), as are
// the read (1) and write (2) mode bytes; in read mode the high address byte is echoed and the
// low one answered with the data; in write mode high and low byte are echoed, and the data
// byte is echoed and stored.
class ReferenceBoard {
public:
    enum class State { Idle, SelectMode, High, Low, Data };

    explicit ReferenceBoard(const Memory& m) : memory(m) {}

    // The answer to one received byte; -1 when the protocol gives none (the board then waits
    // for attention).
    int Receive(uint8_t b) {
        switch (state) {
        case State::Idle:
            if (b != 0xFF)
                return -1;
            state = State::SelectMode;
            return 0x55;
        case State::SelectMode:
            if (b == 1 || b == 2)
                writing = b == 2;
            state = b == 0xFF ? State::SelectMode : (b == 1 || b == 2) ? State::High : State::Idle;
            return state == State::Idle ? -1 : 0x55;
        case State::High:
            if (b == 0xFF) {
                state = State::SelectMode;
                return 0x55;
            }
            address = b << 8;
            state = State::Low;
            return b;
        case State::Low:
            address |= b;
            state = writing ? State::Data : State::High;
            return writing ? b : memory[size_t(address)];
        case State::Data:
            memory[size_t(address)] = b;
            state = State::High;
            return b;
        }
        return -1;
    }

    Memory memory;
    State state = State::Idle;
    bool writing = false;
    int address = 0;
};

// The first difference between two memories, or "" when they are the same.
std::string Difference(const Memory& expected, const Memory& actual) {
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(actual[i]) + " instead of " +
                   std::to_string(expected[i]);
    return {};
}

// The wire between link and simulated board. The n-th byte sent after Arm() (1-based) may be
// received as another byte (line noise: the board takes and echoes that byte), or have its
// answer spoiled on the way back (the board took the right byte, the link sees a wrong echo).
class Line final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    std::function<int(int n, uint8_t sent)> received; // the byte the board gets
    std::function<bool(int n)> spoilAnswer;           // answer XOR 0x01

    void Arm() { mArmed = true; }
    bool Send(const QByteArray& bytes) override {
        QByteArray out;
        for (char c : bytes) {
            const int n = mArmed ? ++mSent : 0;
            out.append(n > 0 && received ? char(received(n, uint8_t(c))) : c);
            mSpoilNext = n > 0 && spoilAnswer && spoilAnswer(n);
        }
        return mIn.Send(out);
    }
    int ReadByte() override {
        const int b = mIn.ReadByte();
        if (b < 0 || !std::exchange(mSpoilNext, false))
            return b;
        return b ^ 0x01;
    }

private:
    bool mArmed = false;
    int mSent = 0;
    bool mSpoilNext = false;
};

// A link on a fake clock, through a Line, to a simulated board with a known memory.
struct Rig {
    Rig() {
        board.Poke(10, 42);
        board.Poke(100, 0xF0);
        initial = board.Memory();
        link.OpenRSComm(line);
        EXPECT_TRUE(link.OnlineMode);
        line.Arm();
        prompts.Clear();
    }

    // The warnings about bytes a write may have overwritten.
    std::vector<QString> Warnings() const {
        std::vector<QString> w;
        for (const ScriptedPrompts::Shown& s : prompts.Messages())
            if (s.text.contains(QStringLiteral("may have been overwritten")))
                w.push_back(s.text);
        return w;
    }
    // The reference model's memory after every byte the board received, checked answer by
    // answer where the model gives one (the board's answers, before any spoiling on the line).
    Memory ReferenceMemory() const {
        ReferenceBoard ref(initial);
        const std::vector<TrafficByte>& t = board.Traffic();
        int n = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            if (!t[i].toBoard)
                continue;
            ++n;
            const int expected = ref.Receive(t[i].byte);
            const bool answered = i + 1 < t.size() && !t[i + 1].toBoard;
            if (expected < 0)
                continue;
            EXPECT_TRUE(answered) << "byte " << n;
            if (answered) {
                EXPECT_EQ(t[i + 1].byte, expected) << "answer to byte " << n;
            }
        }
        return ref.memory;
    }
    // After the write: a read elsewhere must find the board at the start of a sequence.
    void ExpectBoardInStep() {
        board.ClearTraffic();
        line.spoilAnswer = {};
        line.received = {};
        EXPECT_EQ(link.RSRead(QStringLiteral("B10")), QStringLiteral("42"));
        const QByteArray sent = board.SentBytes();
        EXPECT_EQ(sent, QByteArray("\xFF\x01\x00\x0A", 4)) << sent.toHex().toStdString();
    }

    QTemporaryDir dir;
    FakeClock clock;
    BoardModel board;
    SimulatedSerialPort port{board, clock};
    Line line{port};
    ScriptedPrompts prompts;
    RSComm link{prompts, clock, dir.path()};
    Memory initial{};
};

struct WriteCase {
    const char* address;
    const char* value;
};

const WriteCase kWrites[] = {
    {"B300", "5"},   {"W690", "4660"}, {"D940", "655359999"},
    {"B100.3", "1"}, // read-modify-write: a read sequence, then a write sequence
    {"B21536", "9"}, // high byte 0x54: a spoiled echo of it is the acknowledge 0x55
};

// What the board makes of each byte of a clean run, and the address of its sequence.
struct Role {
    enum Kind { Mode, ReadHigh, ReadData, WriteHigh, WriteLow, WriteData } kind = Mode;
    int sequenceAddress = 0;
};

std::vector<Role> Roles(const QByteArray& sent, const Memory& m) {
    using State = ReferenceBoard::State;
    ReferenceBoard ref(m);
    std::vector<Role> roles;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const uint8_t c = uint8_t(sent[i]);
        Role r;
        const State state = ref.state;
        if (state == State::High && c != 0xFF)
            r.kind = ref.writing ? Role::WriteHigh : Role::ReadHigh;
        else if (state == State::Low)
            r.kind = ref.writing ? Role::WriteLow : Role::ReadData;
        else if (state == State::Data)
            r.kind = Role::WriteData;
        ref.Receive(c);
        if (r.kind == Role::WriteHigh && i + 1 < sent.size())
            r.sequenceAddress = c * 256 + uint8_t(sent[i + 1]);
        else if (r.kind != Role::Mode)
            r.sequenceAddress = ref.address;
        roles.push_back(r);
    }
    return roles;
}

TEST(WriteCompletionTest, AWrongEchoAtAnyByteOfAWriteLeavesTheMemoryOfACleanRun) {
    for (const WriteCase& w : kWrites) {
        SCOPED_TRACE(w.address);
        const QString add = QString::fromLatin1(w.address);
        const ParsedAddress parsed = ParseAddress(add).address;
        Memory clean{};
        QByteArray cleanSent;
        {
            Rig r;
            r.board.ClearTraffic();
            r.link.RSWrite(add, QString::fromLatin1(w.value));
            ASSERT_EQ(r.link.LastResult(), LinkResult::Ok);
            clean = r.board.Memory();
            cleanSent = r.board.SentBytes();
        }
        const std::vector<Role> roles = Roles(QByteArray("\xFF", 1) + cleanSent, Rig().initial);
        for (int p = 1; p <= cleanSent.size(); ++p) {
            SCOPED_TRACE("wrong echo of byte " + std::to_string(p));
            const Role& role = roles[size_t(p)];
            // A read's data byte has no echo: a spoiled one cannot be told from a value.
            if (role.kind == Role::ReadData)
                continue;
            Rig r;
            r.line.spoilAnswer = [p](int n) { return n == p; };
            r.link.RSWrite(add, QString::fromLatin1(w.value));
            EXPECT_FALSE(r.link.CommError);
            EXPECT_EQ(Difference(r.ReferenceMemory(), r.board.Memory()), "");
            // The read of a bit's byte that fails ends the write before anything is written.
            const bool readFailed = role.kind == Role::ReadHigh;
            EXPECT_EQ(r.link.LastResult(), readFailed ? LinkResult::EchoMismatch : LinkResult::Ok);
            EXPECT_EQ(Difference(readFailed ? r.initial : clean, r.board.Memory()), "");
            // The echo is what the board received: a wrong address byte means the data may
            // have gone to another address, unless the repeat has rewritten that byte.
            const bool high = role.kind == Role::WriteHigh;
            const int other = role.sequenceAddress ^ (high ? 0x100 : 0x01);
            const bool own = other >= parsed.number && other < parsed.number + parsed.Width();
            const std::vector<QString> warnings = r.Warnings();
            if ((high || role.kind == Role::WriteLow) && !own) {
                ASSERT_EQ(warnings.size(), 1u);
                EXPECT_TRUE(warnings[0].contains(QStringLiteral("The byte at B%1 ").arg(other)))
                    << warnings[0].toStdString();
                EXPECT_EQ(r.link.PossiblyOverwritten(), std::vector<int>{other});
            } else {
                EXPECT_TRUE(warnings.empty());
            }
            r.ExpectBoardInStep();
        }
    }
}

TEST(WriteCompletionTest, AWriteThatFailsTwiceStillLeavesTheBoardBetweenSequences) {
    Rig r;
    // The high byte of B300 is the third byte of each attempt (after the mode switch).
    r.line.spoilAnswer = [](int n) { return n == 3 || n == 8; };
    r.link.RSWrite(QStringLiteral("B300"), QStringLiteral("5"));
    EXPECT_EQ(r.link.LastResult(), LinkResult::EchoMismatch);
    EXPECT_EQ(r.board.SentBytes().right(10),
              QByteArray("\xFF\x02\x01\x2C\x05\xFF\x02\x01\x2C\x05", 10));
    // Only the write's own byte changed (the board got it twice); once warned about B44.
    Memory expected = r.initial;
    expected[300] = 5;
    EXPECT_EQ(Difference(expected, r.board.Memory()), "");
    ASSERT_EQ(r.Warnings().size(), 1u);
    EXPECT_TRUE(r.Warnings()[0].contains(QStringLiteral("The byte at B44 (002CH)")));
    EXPECT_TRUE(r.Warnings()[0].startsWith(QStringLiteral("A wrong echo while writing B300 ")));
    r.ExpectBoardInStep();
}

// Line noise on the way to the board: the board takes another byte than was sent and echoes
// what it took. The warning then names the byte the board really wrote.
TEST(WriteCompletionTest, TheWarningNamesTheByteTheBoardReallyTook) {
    struct Case {
        const char* name;
        int position; // byte of "01 2C 05" (B300 := 5) received wrongly
        uint8_t received;
        int strayAddress; // -1: nothing written elsewhere
    };
    const Case cases[] = {
        {"high byte", 3, 0x00, 0x002C},
        {"low byte", 4, 0x2D, 301},
        {"data byte", 5, 0x07, -1},
        {"high byte taken as attention", 3, 0xFF, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.line.received = [&c](int n, uint8_t sent) { return n == c.position ? c.received : sent; };
        r.link.RSWrite(QStringLiteral("B300"), QStringLiteral("5"));
        EXPECT_EQ(r.link.LastResult(), LinkResult::Ok);
        Memory expected = r.initial;
        expected[300] = 5;
        if (c.strayAddress >= 0)
            expected[size_t(c.strayAddress)] = 5;
        EXPECT_EQ(Difference(expected, r.board.Memory()), "");
        EXPECT_EQ(Difference(r.ReferenceMemory(), r.board.Memory()), "");
        const std::vector<QString> warnings = r.Warnings();
        if (c.strayAddress >= 0) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_TRUE(warnings[0].contains(QStringLiteral("B%1").arg(c.strayAddress)));
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        r.ExpectBoardInStep();
    }
}

// A download of the whole data set with wrong echoes everywhere: every run spoils the answer to
// every 19th byte from its own offset, so that the runs together hit every position of every
// kind of item (a repeat takes at most 16 bytes, so no two faults meet in one write).
TEST(WriteCompletionTest, ADownloadOfAllDataWithWrongEchoesEndsAsACleanOne) {
    constexpr int kSpacing = 19;
    const auto download = [](Rig& r) {
        modUtility u(r.dir.path());
        u.InitDataSets();
        for (int i = 0; i <= kDataCount; ++i) {
            const int width = ParseAddress(u.gDataSet.Address[size_t(i)]).address.Width();
            u.gDataSet.Value[size_t(i)] = width == 1   ? (i * 7 + 3) % 250
                                          : width == 2 ? 30000 + i
                                                       : 87650000 + i;
        }
        DataTransfer t(r.link, u);
        EXPECT_TRUE(t.Start(kDownloadAll));
        return t.RunToEnd();
    };
    Memory clean{};
    {
        Rig r;
        ASSERT_EQ(download(r), DataTransfer::Step::Finished);
        clean = r.board.Memory();
    }
    for (int offset = 1; offset <= kSpacing; ++offset) {
        SCOPED_TRACE("every 19th answer from byte " + std::to_string(offset));
        Rig r;
        const auto spoiled = [offset](int n) { return n % kSpacing == offset % kSpacing; };
        r.line.spoilAnswer = spoiled;
        EXPECT_EQ(download(r), DataTransfer::Step::Finished);
        EXPECT_FALSE(r.link.CommError);
        EXPECT_EQ(Difference(clean, r.board.Memory()), "");
        EXPECT_EQ(Difference(r.ReferenceMemory(), r.board.Memory()), "");
        EXPECT_FALSE(r.Warnings().empty()); // address bytes were among the spoiled ones
        r.ExpectBoardInStep();
    }
}

} // namespace
} // namespace quarvelta::test
