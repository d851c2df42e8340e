// The link's traffic as the monitor and the trace file see it: one line per operation with its
// bytes and result, the passcode masked, and the likely causes when the board does not answer.
#include "link/LinkTrace.h"
#include "link/LinkMonitorModel.h"
#include "link/LinkTraceFile.h"
#include "link/ProgramFileHelpers.h"
#include "support/ForwardingPort.h"
#include "support/LinkFixture.h"
#include "support/SpecialFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <vector>

namespace quarvelta::test {
namespace {

// Runs the link against the simulated board with a trace watching it, and keeps a copy of each
// traced line in the order it arrives. Tests act on the link and then read lines, either by
// position or through Of(). Times come from the fixture's clock, which the tests can advance, so
// stamps and durations can be compared exactly.
class LinkTraceTest : public LinkFixture {
protected:
    LinkTraceTest() : trace(clock), base(clock.Now()) {
        trace.Watch(link);
        // The returned number is kept because RemoveSink() needs it; the last test takes this sink
        // away again.
        sink = trace.AddSink([this](const LinkTraceLine& l) { lines.push_back(l); });
    }

    // The lines of one kind of operation, in order.
    std::vector<LinkTraceLine> Of(LinkOperation op) const {
        // Returns copies, so a result stays usable after lines is cleared for the next step of a
        // test.
        std::vector<LinkTraceLine> r;
        for (const LinkTraceLine& l : lines)
            if (l.op == op)
                r.push_back(l);
        return r;
    }
    static QString Out(const LinkTraceLine& l) { return OutBytesText(l); }
    static QString In(const LinkTraceLine& l) { return InBytesText(l); }
    // Goes online and drops the lines that this produced, so that a test sees only its own
    // operations. The board's count of received bytes is not reset: the greeting still counts
    // there, which matters to the faults that are placed by byte number.
    void OpenQuietly() {
        Open();
        lines.clear();
    }

    LinkTrace trace;
    // The zero of the printed times, taken before anything is sent. TraceLineText() and the trace
    // file get the same base.
    MonoTime base;
    int sink = 0;
    std::vector<LinkTraceLine> lines;
};

TEST_F(LinkTraceTest, AReadAndAWriteWithTheirModeSwitches) {
    // 480 is 01E0 hexadecimal: E0 lies at 690 and 01 at 691, low byte first.
    board.PokeWord(690, 480);
    link.OpenRSComm(port);
    // Puts 12 ms between the greeting and the read, which is the time stamp expected in the
    // printed line below.
    clock.Advance(std::chrono::milliseconds(12));
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("480"));
    link.RSWrite(QStringLiteral("B692"), QStringLiteral("180"));

    struct Expected {
        LinkOperation op;
        const char *subject, *value, *out, *in;
    };
    // 690 is 02B2 hexadecimal. The board echoes the high address byte and answers the low one with
    // the data, so 02 B2 gives 02 E0 and 02 B3 gives 02 01, together 01E0 = 480. In the write of
    // B692 the two B4 differ in meaning: the first is the low address byte of 02B4, the second the
    // value 180, and all three bytes are echoed. The mode switches differ in their second byte, 01
    // for reading and 02 for writing.
    const Expected expected[] = {
        {LinkOperation::Greeting, "port 1 at 9600", "", "FF", "55"},
        {LinkOperation::ModeSwitch, "read", "", "FF 01", "55 55"},
        {LinkOperation::Read, "W690", "480", "02 B2 02 B3", "02 E0 02 01"},
        {LinkOperation::ModeSwitch, "write", "", "FF 02", "55 55"},
        {LinkOperation::Write, "B692", "180", "02 B4 B4", "02 B4 B4"},
    };
    // The count is settled before the loop, which indexes expected by the position in lines.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        const LinkTraceLine& l = lines[i];
        EXPECT_EQ(l.op, expected[i].op) << i;
        EXPECT_EQ(l.subject, QLatin1String(expected[i].subject)) << i;
        EXPECT_EQ(l.value, QLatin1String(expected[i].value)) << i;
        EXPECT_EQ(Out(l), QLatin1String(expected[i].out)) << i;
        EXPECT_EQ(In(l), QLatin1String(expected[i].in)) << i;
        EXPECT_EQ(ResultText(l), QStringLiteral("ok 0 ms")) << i;
        EXPECT_TRUE(l.causes.isEmpty()) << i;
    }
    EXPECT_EQ(TraceLineText(lines[2], base),
              QStringLiteral("      12 ms  read           W690                   480        out "
                             "02 B2 02 B3  in 02 E0 02 01  ok 0 ms"));
    // The mode switch happens inside the read: its line comes first, the read's time is earlier.
    EXPECT_EQ(lines[1].at, lines[2].at);
}

TEST_F(LinkTraceTest, AWrongEchoEndsTheReadAndAWriteIsRepeated) {
    OpenQuietly();
    // Bytes received so far: the greeting. The read's mode switch is the 2nd and 3rd.
    board.Faults().wrongEchoAt = 4; // the high address byte of W690
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("0"));
    const std::vector<LinkTraceLine> reads = Of(LinkOperation::Read);
    ASSERT_EQ(reads.size(), 1u);
    // The sequence is finished whatever the echo, so that the board is not left inside it.
    EXPECT_EQ(Out(reads[0]), QStringLiteral("02 B2"));
    // 03 is the spoiled echo of 02; 00 is the data byte, which this test did not set.
    EXPECT_EQ(In(reads[0]), QStringLiteral("03 00"));
    EXPECT_EQ(ResultText(reads[0]), QStringLiteral("wrong echo 0 ms"));
    EXPECT_TRUE(reads[0].causes.isEmpty()); // a wrong echo is no "does not answer"

    lines.clear();
    // The link is still in read mode, so the write first sends FF 02 and then 02 B4 B4: the fifth
    // byte from here is the value. Counting from BytesReceived() keeps this right whatever the
    // read above has sent.
    board.Faults().wrongEchoAt = board.BytesReceived() + 5; // the data byte of the first try
    link.RSWrite(QStringLiteral("B692"), QStringLiteral("180"));
    const std::vector<LinkTraceLine> writes = Of(LinkOperation::Write);
    ASSERT_EQ(writes.size(), 2u);
    // B5 came back for the value B4. This first try stays in the trace as a line of its own,
    // followed by the one that succeeded.
    EXPECT_EQ(In(writes[0]), QStringLiteral("02 B4 B5"));
    EXPECT_EQ(writes[0].outcome, LinkOutcome::WrongEcho);
    EXPECT_EQ(writes[1].outcome, LinkOutcome::Ok);
    EXPECT_EQ(Of(LinkOperation::ModeSwitch).size(), 2u); // the repeat switches the mode again
}

TEST_F(LinkTraceTest, ASilentBoardIsShownWhileTheLinkAsksWithTheLikelyCauses) {
    board.Faults().silent = true;
    size_t linesWhenAsked = 0;
    // Counts the lines at the moment the question appears. Looking only after OpenRSComm() returns
    // could not tell whether the line was there while the user had to decide.
    prompts.OnShow([&](const ScriptedPrompts::Shown&) { linesWhenAsked = lines.size(); });
    link.OpenRSComm(port); // the question is answered Cancel
    ASSERT_EQ(linesWhenAsked, 1u);
    ASSERT_EQ(lines.size(), 1u); // nothing more after Cancel
    const LinkTraceLine& l = lines[0];
    EXPECT_EQ(l.op, LinkOperation::Greeting);
    EXPECT_EQ(Out(l), QStringLiteral("FF FF FF"));
    // A dash stands for no bytes at all, which keeps the field from being empty in the printed
    // line.
    EXPECT_EQ(In(l), QStringLiteral("-"));
    EXPECT_EQ(ResultText(l),
              QStringLiteral("no answer 5000 ms, 3 time-outs, asking Retry or Cancel"));
    ASSERT_EQ(l.causes.size(), 3);
    EXPECT_TRUE(l.causes[0].startsWith(QStringLiteral("no byte at all came back in 5000 ms: the "
                                                      "cable")));
    EXPECT_TRUE(l.causes[1].contains(QStringLiteral("power")));
    EXPECT_TRUE(l.causes[2].startsWith(QStringLiteral("the speed")));
    // Each cause is printed on an indented line of its own below the operation, so one traced
    // operation can take several lines of text; the last cause ends it without a line break.
    EXPECT_TRUE(
        TraceLineText(l, base).endsWith(QStringLiteral("\n    likely cause 3: ") + l.causes[2]));
    EXPECT_FALSE(link.OnlineMode);
}

TEST_F(LinkTraceTest, WhatFollowsARetryIsALineOfItsOwn) {
    board.Faults().silent = true;
    // One Retry is queued for the first question. The board stays silent, so a second question
    // follows.
    prompts.Answer(PromptAnswer::Retry); // then Cancel
    link.OpenRSComm(port);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].retried);
    EXPECT_TRUE(lines[1].retried);
    EXPECT_TRUE(lines[1].asking);
    EXPECT_EQ(Out(lines[1]), QStringLiteral("FF FF")); // the resynchronisations after Retry
    // Waiting for the silent board moves the clock on, so the second line carries a later time
    // than the first.
    EXPECT_GT(lines[1].at, lines[0].at);
}

TEST_F(LinkTraceTest, AModeSwitchThatGetsNoAnswerHasTheCausesAndTheReadSentNothing) {
    OpenQuietly();
    // Silence begins only after the greeting has succeeded, so the first thing to fail is the mode
    // switch that the read needs.
    board.Faults().silent = true;
    link.RSRead(QStringLiteral("W690"));
    const std::vector<LinkTraceLine> switches = Of(LinkOperation::ModeSwitch);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].outcome, LinkOutcome::NoAnswer);
    EXPECT_EQ(switches[0].causes.size(), 3);
    const std::vector<LinkTraceLine> reads = Of(LinkOperation::Read);
    ASSERT_EQ(reads.size(), 1u);
    // The read still gets a line, but it never sent an address byte. The causes stay with the mode
    // switch, where the silence was met, and are not repeated here.
    EXPECT_EQ(ResultText(reads[0]), QStringLiteral("no answer, nothing of its own sent"));
    EXPECT_TRUE(reads[0].causes.isEmpty());
}

TEST_F(LinkTraceTest, BytesButNoAcknowledgeAreAWrongAnswerWithTheirOwnCauses) {
    // The size is given explicitly because a zero byte would end a string literal and leave the
    // array empty. The board now answers 00 where 55 is expected.
    board.Faults().garbage = QByteArray(1, '\0');
    link.OpenRSComm(port);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(In(lines[0]), QStringLiteral("00"));
    // The wrong byte is judged as soon as it arrives: there is no waiting for a time-out, hence 0
    // ms. Since something did answer, the causes differ from those of a silent board.
    EXPECT_EQ(ResultText(lines[0]), QStringLiteral("wrong answer 0 ms"));
    ASSERT_EQ(lines[0].causes.size(), 2);
    EXPECT_TRUE(lines[0].causes[0].contains(QStringLiteral("the speed")));
    EXPECT_TRUE(lines[0].causes[1].contains(QStringLiteral("another device")));
}

TEST_F(LinkTraceTest, APortThatDoesNotOpenSaysWhyBeforeTheMessage) {
    struct Case {
        int number;
        const char* description;
        const char* cause;
    };
    // The error number selects the opening words of the cause, and the port's own description
    // follows them unchanged. The third text is only the beginning of the expected cause, so it
    // may stop in the middle of the description.
    const Case cases[] = {
        {kPortErrorNoDevice, "Cannot open /dev/ttyUSB0 (port 17): the device does not exist.",
         "the port is absent: Cannot open /dev/ttyUSB0"},
        {kPortErrorBusy,
         "Cannot open /dev/ttyUSB0 (port 17): the port is in use by another program (process "
         "4242 holds the lock file /var/lock/LCK..ttyUSB0).",
         "the port is busy: Cannot open /dev/ttyUSB0 (port 17): the port is in use by another "
         "program (process 4242"},
        {kPortErrorUnavailable,
         "Cannot open /dev/ttyS0 (port 1): Permission denied: the device belongs to the group "
         "\"dialout\"; the user ann must be a member of that group.",
         "the port cannot be used: Cannot open /dev/ttyS0 (port 1): Permission denied: the "
         "device belongs to the group \"dialout\""},
    };
    for (const Case& c : cases) {
        lines.clear();
        port.SetOpenError(PortError{c.number, QStringLiteral("QUARVELTA.SerialPort"),
                                    QLatin1String(c.description)});
        size_t linesWhenTold = 0;
        prompts.OnShow([&](const ScriptedPrompts::Shown&) { linesWhenTold = lines.size(); });
        link.OpenRSComm(port);
        ASSERT_EQ(lines.size(), 1u) << c.number;
        // The line, with its cause, had already reached the sinks when the message was shown.
        EXPECT_EQ(linesWhenTold, 1u);
        EXPECT_EQ(ResultText(lines[0]), QStringLiteral("port not opened"));
        ASSERT_EQ(lines[0].causes.size(), 1);
        EXPECT_TRUE(lines[0].causes[0].startsWith(QLatin1String(c.cause)))
            << lines[0].causes[0].toStdString();
        EXPECT_EQ(Out(lines[0]), QStringLiteral("-"));
    }
    // Checked after all the cases: a port that fails to open must not let a single byte through to
    // the board.
    EXPECT_EQ(board.BytesReceived(), 0);
}

TEST_F(LinkTraceTest, EveryFormOfThePasscodeAddressIsMasked) {
    // The passcode lies at bytes 1298 and 1299, and an address is masked as soon as its width
    // touches either. W1297 covers 1297 and 1298, D1296 covers 1296 to 1299, 512H is 1298, and
    // F10128 is byte 32 + 10128 / 8 = 1298. W1296 ends at 1297, one byte short, so it stays
    // readable.
    const std::pair<const char*, bool> cases[] = {
        {"W1298", true},  {"w1298", true},  {"B1299", true},  {"B1298.3", true},
        {"512H", true},   {"W1297", true},  {"D1296", true},  {"F10128", true},
        {"W1296", false}, {"B1300", false}, {"B1297", false}, {"W690", false},
    };
    for (const auto& [address, masked] : cases)
        EXPECT_EQ(TouchesPasscode(QLatin1String(address)), masked) << address;
}

TEST_F(LinkTraceTest, APasscodeWriteShowsStarsForItsValueAndBytesAlsoInTheTraceFile) {
    const QString path = dir.path() + QStringLiteral("/trace.txt");
    LinkTraceFile file;
    ASSERT_TRUE(file.Open(path, base, nullptr));
    // A second sink beside the fixture's own: both receive the same lines, so the list and the
    // file can be checked against one run.
    trace.AddSink([&](const LinkTraceLine& l) { file.Append(l); });
    OpenQuietly();
    link.RSWrite(QStringLiteral("W1298"), QStringLiteral("4660")); // 12 34 hexadecimal
    // The low byte of 1234 hexadecimal has arrived on the board, so masking changes what is shown
    // and not what is sent.
    EXPECT_EQ(board.Peek(1298), 0x34);
    link.RSRead(QStringLiteral("W1298"));
    link.RSWrite(QStringLiteral("B1298.0"), QStringLiteral("1")); // reads the byte, then writes

    QStringList texts;
    for (const LinkTraceLine& l : lines)
        if (l.op == LinkOperation::Read || l.op == LinkOperation::Write) {
            EXPECT_TRUE(l.masked) << l.subject.toStdString();
            EXPECT_EQ(l.value, QStringLiteral("****")) << l.subject.toStdString();
            // With stars and blanks taken away nothing may remain; a single hexadecimal digit left
            // over would fail here.
            EXPECT_EQ(Out(l).remove(u'*').trimmed().remove(u' '), QString());
            EXPECT_EQ(In(l).remove(u'*').trimmed().remove(u' '), QString());
        }
    const std::vector<LinkTraceLine> writes = Of(LinkOperation::Write);
    ASSERT_EQ(writes.size(), 2u);
    // Six bytes, three for each half of the word: two of the address and one of the value. The
    // number of bytes stays visible, their content does not.
    EXPECT_EQ(Out(writes[0]), QStringLiteral("** ** ** ** ** **"));
    for (const LinkTraceLine& l : lines)
        if (l.masked) {
            // A masked line keeps its length but holds zeros instead of the real bytes, so a sink
            // that prints the raw arrays cannot show the passcode either.
            EXPECT_TRUE(l.out.count('\0') == l.out.size() && l.in.count('\0') == l.in.size())
                << "the passcode's bytes are not even kept";
        }
    const QString saved = QString::fromUtf8(ReadFile(path));
    EXPECT_FALSE(saved.contains(QStringLiteral("4660")));
    // Requires nothing but stars in both byte fields, from the word out up to the result.
    const QRegularExpression starsOnly(
        QStringLiteral(" out (\\*\\* )*\\*\\*  in (\\*\\* )*\\*\\*  ok"));
    int passcodeLines = 0;
    for (const QString& line : saved.split(u'\n'))
        if (line.contains(QStringLiteral("1298"))) {
            ++passcodeLines;
            EXPECT_TRUE(line.contains(starsOnly)) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("****"))) << line.toStdString();
        }
    // The write and the read of W1298 give two lines, the bit write two more. The count also keeps
    // the loop above from passing because it found no line to check.
    EXPECT_EQ(passcodeLines, 4); // the bit write reads its byte first
}

// The board answers a passcode byte so late that the link has given up on the write: the answer
// arrives during the next operation. It stays masked there, in the monitor and in the file.
TEST_F(LinkTraceTest, APasscodeByteAnsweredLateStaysMaskedInTheLineItLandsIn) {
    const QString path = dir.path() + QStringLiteral("/trace.txt");
    LinkTraceFile file;
    ASSERT_TRUE(file.Open(path, base, nullptr));
    trace.AddSink([&](const LinkTraceLine& l) { file.Append(l); });
    // Neither 01 nor E0 is among the bytes searched for below, so the later read cannot set off
    // those checks by itself.
    board.PokeWord(690, 480); // 01 E0
    OpenQuietly();
    // 57799 is E1C7 hexadecimal: E1 at 1299, C7 at 1298. The echo of C7 (the sixth byte the
    // board receives: attention, mode, two address bytes, C7... counted from the write's
    // mode switch on) comes after the link has asked and was told Cancel.
    board.Faults().replyDelay = std::chrono::seconds(6);
    // The board has received one byte, the greeting, so this gives 6. The bytes that follow are FF
    // 02 05 12 C7, which makes C7 the sixth.
    board.Faults().slowEvery = board.BytesReceived() + 5;
    link.RSWrite(QStringLiteral("W1298"), QStringLiteral("57799"));
    // The board answers at once again, so the only thing out of step in the next operation is the
    // byte still on its way.
    board.Faults().replyDelay = {};
    ASSERT_TRUE(link.CommError);
    link.CommError = false; // as Go Online in the Target Board window does
    // The value is right although a stray byte arrived first: the late echo is not taken for data.
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("480"));

    bool lateLanded = false;
    QStringList shown;
    for (const LinkTraceLine& l : lines) {
        const QString text = TraceLineText(l, base);
        shown << text;
        EXPECT_FALSE(text.contains(QStringLiteral("C7")) || text.contains(QStringLiteral("E1")) ||
                     text.contains(QStringLiteral("57799")))
            << text.toStdString();
        // Picks the line that is not about the passcode itself but has received bytes left over
        // from it. maskedIn counts those bytes at the front of in; they are shown as stars and
        // stored as zeros, like those of a masked line.
        if (!l.masked && l.maskedIn > 0) {
            lateLanded = true;
            EXPECT_TRUE(InBytesText(l).startsWith(QStringLiteral("**"))) << text.toStdString();
            EXPECT_EQ(l.in.left(l.maskedIn), QByteArray(l.maskedIn, '\0'));
        }
    }
    // Without this the test would also pass if the late byte had never turned up in any line, and
    // would prove nothing.
    EXPECT_TRUE(lateLanded) << shown.join(u'\n').toStdString();
    const QString saved = QString::fromUtf8(ReadFile(path));
    EXPECT_FALSE(saved.contains(QStringLiteral("C7"))) << saved.toStdString();
    // The link monitor's rows, as the window shows them.
    LinkMonitorModel monitor(base);
    for (const LinkTraceLine& l : lines)
        monitor.Add(l);
    // Added lines become rows only with Commit(), so the row count is compared after it.
    monitor.Commit();
    ASSERT_EQ(monitor.rowCount(), int(lines.size()));
    for (int row = 0; row < monitor.rowCount(); ++row)
        for (const int column : {LinkMonitorModel::kOut, LinkMonitorModel::kIn}) {
            const QString cell = monitor.index(row, column).data().toString();
            EXPECT_FALSE(cell.contains(QStringLiteral("C7")) || cell.contains(QStringLiteral("E1")))
                << "row " << row << ": " << cell.toStdString();
        }
}

TEST_F(LinkTraceTest, ProgramRecordsWithTheirSums) {
    // One record of four bytes at 4000H: on the wire count, address, data; the board's sum back.
    FileSet files{dir.path() + QStringLiteral("/prog/PROG1")};
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    // The record's closing 84 is the complement of its sum: 04 + 40 + 00 + 00 + DE + AD + BE + EF
    // is 37C hexadecimal, and 7C + 84 = 100. The board sends back the plain sum 7C, and neither
    // the record type 00 nor the 84 goes over the wire.
    WriteFile(files.Path("hex"), ":04400000DEADBEEF84\r\n:00000001FF\r\n");
    for (const bool badSum : {true, false}) {
        // 1 spoils the sum of the first record, -1 of none.
        board.Faults().badSumAtRecord = badSum ? 1 : -1;
        // Each round starts from a closed link, so that the second does not continue the load that
        // the bad sum broke off.
        link.OnlineMode = false;
        link.CloseRSComm();
        OpenQuietly();
        link.DownloadFile(files.Kdx());
        ASSERT_TRUE(link.ValidProgram());
        prompts.Answer(PromptAnswer::Yes);
        link.DumpProgram();
        const std::vector<LinkTraceLine> records = Of(LinkOperation::ProgramRecord);
        ASSERT_EQ(records.size(), 1u) << badSum;
        EXPECT_EQ(records[0].subject, QStringLiteral("4000H"));
        EXPECT_EQ(records[0].value, QStringLiteral("4 bytes"));
        EXPECT_EQ(Out(records[0]), QStringLiteral("04 40 00 DE AD BE EF"));
        // Takes the first two words only. For a good record that is "ok 0", without the unit; for
        // a bad one it leaves out whatever follows "wrong sum".
        EXPECT_EQ(ResultText(records[0]).section(u' ', 0, 1),
                  badSum ? QStringLiteral("wrong sum") : QStringLiteral("ok 0"));
        if (!badSum) {
            EXPECT_EQ(In(records[0]), QStringLiteral("7C"));
        }
        // Mode byte 3 of program-load mode is an exchange of its own.
        const std::vector<LinkTraceLine> exchanges = Of(LinkOperation::Exchange);
        // Searches for the one exchange instead of naming its position, because loading a program
        // may trace others of the same kind.
        EXPECT_TRUE(std::any_of(exchanges.begin(), exchanges.end(), [](const LinkTraceLine& l) {
            return Out(l) == QStringLiteral("03") && In(l) == QStringLiteral("55");
        }));
    }
}

TEST_F(LinkTraceTest, TheTraceFileIsAppendedToLineByLineAndOnlyARegularFile) {
    const QString path = dir.path() + QStringLiteral("/trace.txt");
    WriteFile(path, "an earlier trace\n");
    LinkTraceFile file;
    ASSERT_TRUE(file.Open(path, base, nullptr));
    trace.AddSink([&](const LinkTraceLine& l) { file.Append(l); });
    link.OpenRSComm(port);
    QStringList seen = QString::fromUtf8(ReadFile(path)).split(u'\n', Qt::SkipEmptyParts);
    // The earlier line, the heading and the greeting are there while the file is still open. The
    // read that follows adds two more, its mode switch and itself, which makes five.
    ASSERT_EQ(seen.size(), 3) << "written as it happens, not when the file is closed";
    EXPECT_EQ(seen[0], QStringLiteral("an earlier trace"));
    EXPECT_TRUE(seen[1].startsWith(QStringLiteral("# QUARVELTA link trace, begun ")));
    EXPECT_TRUE(seen[2].contains(QStringLiteral("greeting")));
    link.RSRead(QStringLiteral("B692"));
    seen = QString::fromUtf8(ReadFile(path)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(seen.size(), 5);

    const QString fifo = dir.path() + QStringLiteral("/fifo");
    ASSERT_TRUE(MakeFifo(fifo));
    QV_CHAR_DEVICE_OR_SKIP(device, dir.path() + QStringLiteral("/null"));
    for (const QString& refused : {fifo, device, dir.path()}) {
        LinkTraceFile other;
        QString why;
        // Opening a FIFO can block until another process opens its other end, so the attempt runs
        // under a watchdog.
        WithFifoWatchdog({fifo}, [&] { EXPECT_FALSE(other.Open(refused, base, &why)); });
        EXPECT_TRUE(why.contains(QStringLiteral("not a regular file"))) << why.toStdString();
    }
    // The refused FIFO is still a FIFO: Open() has not put a regular file in its place.
    EXPECT_EQ(NodeKind(fifo), mode_t(S_IFIFO));
}

// The simulated board behind a port that says it is reached over a network.
class NetworkLikePort final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    // The only answer that differs from the wrapped port, so a difference between the network and
    // local cases below comes from this alone.
    bool OverNetwork() const override { return true; }
};

// Over a network port, exchanges that take a millisecond more than the line needs get the
// character delay as their likely cause, at most every ten seconds; over a local port, or fast
// enough, none.
TEST_F(LinkTraceTest, SlowExchangesOverANetworkPortNameTheCharacterDelay) {
    // At ten bits a byte, a byte out and its answer back take about 2.08 ms at 9600, so with the
    // extra millisecond the limit is about 3.08 ms: 3700 us is over it and 2500 us is not. At
    // 19200 the limit is about 2.04 ms, which 2100 us just exceeds.
    const struct {
        const char* name;
        bool network;
        const char* speed;
        int delayUs; // the board's answer to each byte, late by this much
        bool slow;
    } cases[] = {
        {"ser2net's default delay at 9600", true, "9600", 3700, true},
        {"just over the margin at 19200", true, "19200", 2100, true},
        {"the line's own time at 9600", true, "9600", 2500, false},
        {"a slow local port", false, "9600", 3700, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.Advance(LinkTrace::kSlowHintEvery); // the last case's hints are long ago
        lines.clear();
        NetworkLikePort network(port);
        // The cast gives both branches the common base type, so the reference binds to the chosen
        // port itself.
        SerialPort& used = c.network ? static_cast<SerialPort&>(network) : port;
        board.Faults().replyDelay = std::chrono::microseconds(c.delayUs);
        link.SetPortOverride(1, QString::fromLatin1(c.speed));
        link.OpenRSComm(used);
        ASSERT_TRUE(link.OnlineMode);
        link.RSRead(QStringLiteral("W690"));
        // Lets the interval run out so that the second read may carry a hint again.
        clock.Advance(LinkTrace::kSlowHintEvery);
        link.RSRead(QStringLiteral("B692"));
        // The second read needs no mode switch, since the link is already reading.
        ASSERT_EQ(lines.size(), 4u); // greeting, mode switch, read, read
        std::vector<int> hinted;
        for (size_t i = 0; i < lines.size(); ++i) {
            // A slow exchange still counts as successful: here a line carries a cause without
            // having failed.
            EXPECT_FALSE(lines[i].Failed()) << i;
            if (!lines[i].causes.isEmpty())
                hinted.push_back(int(i));
        }
        if (!c.slow) {
            EXPECT_TRUE(hinted.empty());
        } else {
            // The mode switch (a greeting's time holds the port's opening), then, ten seconds
            // on, the last read.
            EXPECT_EQ(hinted, (std::vector<int>{1, 3}));
            const QString cause = lines[1].causes.value(0);
            EXPECT_TRUE(cause.startsWith(QStringLiteral("slow over the network port: each "
                                                        "exchange takes %1 ms")
                                             .arg(c.delayUs / 1000.0, 0, 'f', 1)))
                << cause.toStdString();
            EXPECT_TRUE(cause.contains(QStringLiteral("set \"chardelay: false\"")));
        }
        // The link has to let go of the port before network goes out of scope at the end of this
        // round.
        link.CloseRSComm();
    }
}

TEST_F(LinkTraceTest, TheLinkIsObservedOnlyWhileTheTraceHasASink) {
    EXPECT_EQ(link.Observer(), &trace);
    // This was the only sink, so the trace detaches itself from the link.
    trace.RemoveSink(sink);
    EXPECT_EQ(link.Observer(), nullptr);
    // A new sink is enough to attach the trace again; Watch() is not called a second time.
    const int again = trace.AddSink([](const LinkTraceLine&) {});
    EXPECT_EQ(link.Observer(), &trace);
    trace.RemoveSink(again);
    EXPECT_EQ(link.Observer(), nullptr);
}

} // namespace
} // namespace quarvelta::test
