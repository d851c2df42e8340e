// The program transfers as the progress window runs them: one step per event-loop turn, a
// Cancel, or the window closed half-way.
#include "link/ProgramTransfer.h"
#include "link/BoardConstants.h"
#include "link/LinkObserver.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"
#include "support/TransferWindow.h"

#include <QDirIterator>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

namespace quarvelta::test {
namespace {

// What the window is told, and when.
enum class Close { Cancel, Delete };

struct StopCase {
    const char* name;
    std::function<bool(const BoardModel&, const RSComm&)> when; // checked after each step
    Close how;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

bool AtRecord(const RSComm& link, int n) {
    return link.TransferRecordsDone() == n;
}

bool Armed(const BoardModel& b) {
    return b.Peek(board::kLoadEnableAddress) == board::kLoadEnableValue &&
           b.CurrentMode() != BoardModel::Mode::ProgramLoad;
}

// Runs a window that goes (or is cancelled) when the case says so; nothing may reach the
// board once it is gone.
void RunUntilClosed(RSComm& link, BoardModel& board, std::unique_ptr<ProgramTransfer> t,
                    const StopCase& c) {
    QPointer<TransferWindow> w = new TransferWindow(link, std::move(t));
    auto told = std::make_shared<bool>(false);
    w->afterStep = [&link, &board, c, told](TransferWindow& win) {
        if (*told || win.result || !c.when(board, link))
            return;
        *told = true;
        if (c.how == Close::Cancel)
            win.Transfer().Cancel();
        else
            win.deleteLater();
    };
    RunWindow(w);
    if (c.how == Close::Cancel) {
        ASSERT_TRUE(w);
        EXPECT_EQ(w->result, Step::Cancelled);
        delete w;
    }
    ASSERT_FALSE(w);
    const int64_t bytes = board.BytesReceived();
    MoreTurns();
    EXPECT_EQ(board.BytesReceived(), bytes);
}

// The bytes a link observer is told were sent.
class ByteLog final : public LinkObserver {
public:
    void OperationBegan(LinkOperation, const QString&, const QString&) override {}
    void OperationEnded(const LinkOperationEnd&) override {}
    void BytesSent(const QByteArray& bytes) override { sent += bytes; }
    void ByteReceived(uint8_t) override {}
    void ReplyTimedOut() override {}
    void AskingUser() override {}
    QByteArray sent;
};

class StoppedDownload : public LinkFixture, public ::testing::WithParamInterface<StopCase> {
protected:
    StoppedDownload() { files.base = dir.path() + QStringLiteral("/prog/PROG1"); }
    FileSet files;
};

TEST_P(StoppedDownload, LeavesTheBoardOutOfProgramLoadModeAndReadable) {
    const StopCase& c = GetParam();
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    const QByteArray image = RandomBytes(0x80, 3); // eight records
    ObjcopyHex(dir.path(), image, 0x4000, files.Path("hex"));
    Open();
    ByteLog seen; // what the link monitor is told: every byte, the stop's own among them
    link.SetObserver(&seen);
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    prompts.Answer(PromptAnswer::Yes);
    const auto before = board.Memory();

    RunUntilClosed(link, board, std::make_unique<ProgramDownload>(link), c);
    link.SetObserver(nullptr);
    EXPECT_EQ(seen.sent, board.SentBytes());

    EXPECT_NE(board.CurrentMode(), BoardModel::Mode::ProgramLoad);
    EXPECT_EQ(board.Peek(board::kLoadEnableAddress), 0); // disarmed
    const int done = link.TransferRecordsDone();
    EXPECT_LT(done, 8);
    for (int i = 0; i < 0x80; ++i)
        ASSERT_EQ(board.Peek(0x4000 + i), i < done * 16 ? uint8_t(image[i]) : before[0x4000 + i])
            << i;
    EXPECT_EQ(board.Peek(board::kIdentAddress), 'Q'); // the old identity stays
    EXPECT_FALSE(link.InProgramMode());
    EXPECT_FALSE(link.WritingIdent());
    EXPECT_FALSE(link.TransferComplete());
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_FALSE(link.CommError);
    EXPECT_FALSE(link.Busy());
    // Only the question was shown: no message for a stop the user asked for.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(link.RSRead(QStringLiteral("B8159")), QStringLiteral("23"));
    EXPECT_EQ(link.LastResult(), LinkResult::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StoppedDownload,
    ::testing::Values(
        StopCase{"DeletedWhileLoading",
                 [](const BoardModel&, const RSComm& l) { return AtRecord(l, 2); }, Close::Delete},
        StopCase{"CancelledWhileLoading",
                 [](const BoardModel&, const RSComm& l) { return AtRecord(l, 3); }, Close::Cancel},
        StopCase{"DeletedWhileArmed", [](const BoardModel& b, const RSComm&) { return Armed(b); },
                 Close::Delete},
        StopCase{"CancelledWhileArmed", [](const BoardModel& b, const RSComm&) { return Armed(b); },
                 Close::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

class StoppedUpload : public LinkFixture, public ::testing::WithParamInterface<StopCase> {
protected:
    QString Path(const char* ext) const {
        return dir.path() + QStringLiteral("/up/PROG2.") + QLatin1String(ext);
    }
    // Every file under the set's folder with its bytes.
    std::map<QString, QByteArray> Folder() const {
        std::map<QString, QByteArray> r;
        QDirIterator it(dir.path() + QStringLiteral("/up"), QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString p = it.next();
            r[p] = ReadFile(p);
        }
        return r;
    }
};

TEST_P(StoppedUpload, WritesNoFileAndLeavesTheBoardReadable) {
    const StopCase& c = GetParam();
    WriteFile(Path("kdx"), ":,X\r\n"); // a configuration board: .lcf as well
    WriteFile(Path("rev"), "OLD1<0:\r\n");
    WriteFile(Path("hex"), ":0100000001FE\r\n:00000001FF\r\n");
    WriteFile(Path("lcf"), "old\r\n");
    const auto filesBefore = Folder();
    Open();
    link.UploadFile(Path("kdx"));
    link.InUploadMode(true);

    RunUntilClosed(link, board, std::make_unique<ProgramUpload>(link), c);

    EXPECT_TRUE(Folder() == filesBefore); // no file replaced, no temporary left
    EXPECT_FALSE(link.InUploadMode());
    EXPECT_FALSE(link.ReadingIdent());
    EXPECT_FALSE(link.TransferComplete());
    EXPECT_TRUE(prompts.Messages().empty());
    // Stopped before the program was read, the link stays online; later, as after a failure.
    EXPECT_EQ(link.OnlineMode, link.TransferRecordsDone() == 0);
    EXPECT_EQ(link.RSRead(QStringLiteral("B8159")), QStringLiteral("23"));
    EXPECT_EQ(link.LastResult(), LinkResult::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StoppedUpload,
    ::testing::Values(StopCase{"DeletedWhileReading",
                               [](const BoardModel&, const RSComm& l) { return AtRecord(l, 3); },
                               Close::Delete},
                      StopCase{"CancelledWhileReading",
                               [](const BoardModel&, const RSComm& l) { return AtRecord(l, 5); },
                               Close::Cancel},
                      StopCase{"DeletedBeforeTheIdentity",
                               [](const BoardModel&, const RSComm& l) { return l.ReadingIdent(); },
                               Close::Delete}),
    [](const auto& info) { return std::string(info.param.name); });

// One link on its own board and clock, so that two ways of running can be compared.
struct Rig : LinkFixture {
    explicit Rig(int boardType) : LinkFixture(boardType) { Open(); }
    void TestBody() override {}
    using LinkFixture::board;
    using LinkFixture::clock;
    using LinkFixture::link;
    using LinkFixture::prompts;
};

QStringList Texts(const ScriptedPrompts& p) {
    QStringList r;
    for (const auto& m : p.Messages())
        r << m.title + u'|' + m.text;
    return r;
}

// Runs a transfer to its end in a window; the longest a single step let the clock run, the
// time all steps took, and the progress texts seen between steps.
struct WindowRun {
    Step result = Step::Continue;
    MonoTime longestStep{0}, total{0};
    QStringList progress;
};

WindowRun RunToTheEnd(Rig& r, std::unique_ptr<ProgramTransfer> t) {
    WindowRun run;
    auto* w = new TransferWindow(r.link, std::move(t));
    const MonoTime start = r.clock.Now();
    auto last = std::make_shared<MonoTime>(start);
    w->afterStep = [&run, &r, last](TransferWindow& win) {
        run.longestStep = std::max(run.longestStep, r.clock.Now() - *last);
        // The window waits out a pause between steps; on the test's clock it passes at once.
        r.clock.Advance(std::chrono::milliseconds(win.Transfer().PauseLeftMs()));
        *last = r.clock.Now();
        if (run.progress.isEmpty() || run.progress.back() != win.Transfer().ProgressText())
            run.progress << win.Transfer().ProgressText();
    };
    RunWindow(w);
    run.result = w->result.value_or(Step::Continue);
    run.total = r.clock.Now() - start;
    delete w;
    return run;
}

TEST(ProgramTransferRun, DownloadStepByStepLoadsWhatDumpProgramLoads) {
    QTemporaryDir dir;
    FileSet files{dir.path() + QStringLiteral("/PROG1")};
    files.Write(':', QByteArray("ABC1<0:\r\n"), "@" + QByteArray(34, '0') + "200110" + "00%\r\n");
    WriteFile(files.Path("hex"), HexRecordLine(0x2000, RandomBytes(255, 5)) + "\r\n" +
                                     HexRecordLine(0x2100, RandomBytes(16, 6)) + "\r\n" +
                                     HexEndRecord() + "\r\n");
    Rig whole(':'), stepped(':');
    for (Rig* r : {&whole, &stepped}) {
        r->link.DownloadFile(files.Kdx());
        ASSERT_TRUE(r->link.ValidProgram());
        r->prompts.Answer(PromptAnswer::Yes);
    }
    whole.link.DumpProgram();
    QString atQuestion;
    stepped.prompts.OnShow([&](const ScriptedPrompts::Shown& m) {
        if (atQuestion.isEmpty()) {
            EXPECT_TRUE(stepped.link.Busy()) << m.title.toStdString(); // a step holds the link
            atQuestion = stepped.link.InProgramMode() ? stepped.link.CurrentProgramAdd() : "-";
        }
    });
    const WindowRun run = RunToTheEnd(stepped, std::make_unique<ProgramDownload>(stepped.link));

    EXPECT_EQ(run.result, Step::Finished);
    EXPECT_TRUE(stepped.link.TransferComplete());
    EXPECT_TRUE(stepped.board.Memory() == whole.board.Memory());
    EXPECT_EQ(stepped.board.SentBytes(), whole.board.SentBytes());
    EXPECT_EQ(Texts(stepped.prompts), Texts(whole.prompts));
    EXPECT_EQ(stepped.link.OnlineMode, whole.link.OnlineMode);
    EXPECT_EQ(atQuestion, QStringLiteral(" "));
    // The 255-byte record goes as two, then the 16-byte one.
    EXPECT_EQ(stepped.link.TransferRecordsTotal(), 3);
    for (const char* text :
         {"Writing to Program Address: 2000H", "Writing to Program Address: 2080H",
          "Writing to Program Address: 2100H"})
        EXPECT_TRUE(run.progress.contains(QLatin1String(text))) << text;
    EXPECT_EQ(run.progress.back(), QString()); // ended: the label stays as it was
    // The pauses (0.1 s and 2 s) still pass, between steps: no step holds the window.
    EXPECT_GE(run.total, Seconds(2.1));
    EXPECT_LE(run.longestStep, std::chrono::milliseconds(50));
}

TEST(ProgramTransferRun, UploadStepByStepWritesWhatUploadProgramWrites) {
    QTemporaryDir dir;
    const QString kdx[2] = {dir.path() + QStringLiteral("/a/P.kdx"),
                            dir.path() + QStringLiteral("/b/P.kdx")};
    Rig whole('4'), stepped('4');
    int i = 0;
    for (Rig* r : {&whole, &stepped}) {
        const QByteArray image = RandomBytes(0x2000, 8);
        std::copy(image.begin(), image.end(), reinterpret_cast<char*>(&r->board.Memory()[0x2000]));
        WriteFile(kdx[i], "4\r\n");
        r->link.UploadFile(kdx[i++]);
        r->link.InUploadMode(true);
    }
    whole.link.UploadProgram();
    const WindowRun run = RunToTheEnd(stepped, std::make_unique<ProgramUpload>(stepped.link));

    EXPECT_EQ(run.result, Step::Finished);
    for (const char* ext : {"rev", "hex"}) {
        const QString a = dir.path() + QStringLiteral("/a/P.") + QLatin1String(ext);
        const QString b = dir.path() + QStringLiteral("/b/P.") + QLatin1String(ext);
        EXPECT_FALSE(ReadFile(a).isEmpty());
        EXPECT_EQ(ReadFile(a), ReadFile(b)) << ext;
    }
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/b")).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(Texts(stepped.prompts), Texts(whole.prompts));
    EXPECT_EQ(stepped.link.TransferRecordsDone(), 512);
    EXPECT_EQ(run.progress.front(), QStringLiteral("Reading Program Ident ... "));
    EXPECT_TRUE(run.progress.contains(QStringLiteral("Reading From Program Address: 2000H")));
    EXPECT_TRUE(run.progress.contains(QStringLiteral("Reading From Program Address: 3FF0H")));
}

// A window closed before its first turn leaves everything as it was.
TEST(ProgramTransferRun, NeverStartedTouchesNothing) {
    Rig r('D');
    r.link.InUploadMode(true);
    { ProgramDownload d(r.link); }
    { ProgramUpload u(r.link); }
    EXPECT_TRUE(r.board.SentBytes().isEmpty());
    EXPECT_TRUE(r.link.OnlineMode);
    EXPECT_TRUE(r.link.InUploadMode());
    EXPECT_FALSE(r.link.Busy());
}

} // namespace
} // namespace quarvelta::test
