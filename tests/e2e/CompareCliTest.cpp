// quarvelta-cli diff, program-download --verify and show --format against quarvelta-boardsim on
// a pseudo-terminal, as a technician or a plant script runs them.
#include "DataSetImage.h"
#include "E2eSupport.h"

#include "data/DataSet.h"
#include "data/SetupFile.h"
#include "link/ProgramFileHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace quarvelta::test {
namespace {

// The item lines of a diff listing (they start with the item number).
QStringList ItemLines(const QString& out) {
    // Two spaces after the number tell an item line from the summary: "3 of 1614 item(s) differ"
    // also starts with a number but has one space after it, so it is not taken for an item.
    static const QRegularExpression itemLine(QStringLiteral("^\\s*\\d+  "));
    QStringList lines;
    for (const QString& l : out.split(u'\n'))
        if (itemLine.match(l).hasMatch())
            lines << l.simplified();
    // Each line went through simplified(), which trims the ends and folds runs of spaces into one,
    // so the expected texts pin the words and their order but not the column widths.
    return lines;
}

// Data files, board image and the program folder given to the CLI all share one temporary
// directory, so a file name used twice in a test means the same file.
class CompareCli : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    QString Save(const QString& name, const DataSet& d) {
        EXPECT_TRUE(WriteSetupFile(Path(name), d));
        return Path(name);
    }
    // A board whose memory holds d.
    std::unique_ptr<BoardSim> Board(const DataSet& d, QStringList more = {}) {
        // The name is fixed, so a second call in the same test overwrites the first board's image.
        WriteFile(Path(QStringLiteral("memory.bin")), MemoryImage(d));
        auto sim = std::make_unique<BoardSim>(
            QStringList{QStringLiteral("--load"), Path(QStringLiteral("memory.bin"))} + more);
        // EXPECT rather than ASSERT, since a gtest ASSERT can only return from a void function.
        // The caller therefore gets the board even when it has no device.
        EXPECT_FALSE(sim->Device().isEmpty());
        return sim;
    }
    CliResult Cli(const QStringList& args) { return RunCli(dir.path(), args); }

    QTemporaryDir dir;
};

TEST_F(CompareCli, TheControllerAgainstAFileListsExactlyTheThreeItemsThatDiffer) {
    const DataSet file = PlantData();
    DataSet board = file;
    // One change in each of the three sections, so that every heading and every count of the
    // summary line has something to show.
    board.Value[kItemResponseComp] = 30;
    // Indexes count from 0 while the listing counts ductors from 1: ShiftItem(3) is listed as
    // ductor 4, and CycleItem(42, 2) as label 42, ductor 3.
    board.Value[size_t(ShiftItem(3))] = 123456;
    board.Value[size_t(CycleItem(42, 2))] = 999;
    const QString path = Save(QStringLiteral("line2.sdt"), file);
    auto sim = Board(board);
    const QStringList dev = {QStringLiteral("--device"), sim->Device()};

    CliResult r = Cli(dev + QStringList{QStringLiteral("diff"), path});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // Lines follow the sections (set-up, shift counts, labels) and not the item numbers, hence 10
    // before 3. Of the two values at the end, the first is the controller's and the second the
    // file's: 30 against 25.
    EXPECT_EQ(ItemLines(r.out),
              (QStringList{"10 B1013 Response time compensation ms 30 25",
                           "3 D952 Cycling count of ductor 4 cycles 123456 300017",
                           "696 W4374 CYCLE duration of ductor 3, label 42 0.1 can 999 194"}))
        << r.out.toStdString();
    const QStringList lines = r.out.split(u'\n');
    EXPECT_TRUE(lines[0].contains(QStringLiteral("controller")));
    EXPECT_TRUE(lines[0].endsWith(path));
    EXPECT_TRUE(lines.contains(QStringLiteral("Set-up parameters")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Shift counts")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Label 42")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("3 of 1614 item(s) differ: set-up parameters 1, "
                                              "shift counts 1, labels 1\n")));

    // Leaving out the shift section drops its 8 items, 1614 - 8 = 1606, and with them the changed
    // cycling count, so two differences remain.
    r = Cli(dev + QStringList{QStringLiteral("diff"), QStringLiteral("--sections"),
                              QStringLiteral("setup,labels"), path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ItemLines(r.out).size(), 2);
    EXPECT_TRUE(r.out.contains(QStringLiteral("2 of 1606 item(s) differ")));
    // The section list is given here in the "--sections=" form, above as a separate argument; both
    // have to work.
    r = Cli(dev + QStringList{QStringLiteral("diff"), QStringLiteral("--sections=shift"), path});
    EXPECT_EQ(ItemLines(r.out).size(), 1);

    // Only read: the board's memory is what it was.
    ASSERT_EQ(sim->Stop(), 0);
}

TEST_F(CompareCli, AControllerThatHoldsTheFileIsEqual) {
    const DataSet file = PlantData();
    const QString path = Save(QStringLiteral("line2.sdt"), file);
    auto sim = Board(file, {QStringLiteral("--dump"), Path(QStringLiteral("after.bin"))});
    const CliResult r =
        Cli({QStringLiteral("--device"), sim->Device(), QStringLiteral("diff"), path});
    EXPECT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(ItemLines(r.out).isEmpty());
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("no differences in 1614 item(s)\n")));
    ASSERT_EQ(sim->Stop(), 0);
    // The dump is written when the simulator exits, so it can be read only after Stop(). Comparing
    // the whole image shows that diff changed nothing in the board.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("after.bin"))), MemoryImage(file));
}

TEST_F(CompareCli, TwoFilesAndTheTroubleThatExitsTwo) {
    DataSet a = PlantData(), b = PlantData();
    // The only difference is a label item, so the run limited to the setup section further down
    // must report the files as equal.
    b.Value[size_t(OnItem(0, 0))] = 1;
    const QString pa = Save(QStringLiteral("a.sdt"), a);
    const QString pb = Save(QStringLiteral("b.sdt"), b);
    CliResult r = Cli({QStringLiteral("diff"), pa, pb});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ItemLines(r.out),
              QStringList{"14 B3100 ON duration of ductor 1, label 0 0.1 can 0 1"});
    EXPECT_EQ(Cli({QStringLiteral("diff"), pa, pa}).status, 0);
    EXPECT_EQ(
        Cli({QStringLiteral("diff"), QStringLiteral("--sections"), QStringLiteral("setup"), pa, pb})
            .status,
        0);
    WriteFile(Path(QStringLiteral("junk.sdt")), "not a set-up file");
    // Exit status 1 is kept for "they differ" and 2 for "could not compare", so a script can tell
    // a real difference from a bad argument or an unreadable file.
    const struct {
        const char* name;
        QStringList args;
    } kTrouble[] = {
        {"a missing file", {QStringLiteral("diff"), pa, Path(QStringLiteral("none.sdt"))}},
        {"a damaged file", {QStringLiteral("diff"), Path(QStringLiteral("junk.sdt")), pb}},
        {"no file", {QStringLiteral("diff")}},
        {"three files", {QStringLiteral("diff"), pa, pb, pa}},
        {"a section of no name", {QStringLiteral("diff"), QStringLiteral("--sections=ink"), pa}},
    };
    for (const auto& t : kTrouble) {
        r = Cli(t.args);
        EXPECT_EQ(r.status, 2) << t.name;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("quarvelta-cli: "))) << t.name;
    }
    // No board on the line: trouble too, not "different".
    BoardSim silent({QStringLiteral("--silent")});
    r = Cli({QStringLiteral("--device"), silent.Device(), QStringLiteral("diff"), pa});
    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    // Nothing on standard output either, so a script cannot take a broken-off comparison for a
    // listing.
    EXPECT_TRUE(r.out.isEmpty());
}

// stderr on a pseudo-terminal, as in a technician's terminal: the upload shows its bar there.
TEST_F(CompareCli, OnATerminalTheUploadShowsAProgressBar) {
    const DataSet file = PlantData();
    const QString path = Save(QStringLiteral("line2.sdt"), file);
    auto sim = Board(file);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child before the program starts, so only the child's stderr becomes the
    // terminal. This process closes its own copy of the slave after the start; while that stayed
    // open, the master would never report that the other side is gone.
    p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    p.start(BinPath("quarvelta-cli"),
            {QStringLiteral("--program-dir"), dir.path(), QStringLiteral("--device"), sim->Device(),
             QStringLiteral("diff"), path});
    ::close(slave);
    QByteArray terminal;
    // Reads what has come; false once the terminal has nothing more to give (all closed).
    const auto readSome = [&](int waitMs) {
        // A timeout gives false as well, so during the run false means only "nothing yet". On
        // Linux, reading the master after the last slave has closed fails with an error instead of
        // returning 0, hence the test for n <= 0.
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, waitMs) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            return false;
        terminal.append(buf, n);
        return true;
    };
    // The terminal has to be drained while the program runs: its buffer is small, and a full one
    // would block the CLI in a write to stderr. The short waitForFinished() is what lets QProcess
    // notice the exit, as no event loop runs here.
    while (p.state() != QProcess::NotRunning) {
        readSome(100);
        p.waitForFinished(10);
    }
    // The last lines may still wait in the terminal after the program has gone.
    while (readSome(100)) {
    }
    ::close(master);
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0);
    // A carriage return without a line feed takes the bar back to the start of its line, so each
    // step draws over the last one.
    EXPECT_TRUE(terminal.contains("\r[")) << terminal.left(200).toStdString();
    EXPECT_TRUE(terminal.contains("] 1614/1614 W6094")) << terminal.right(200).toStdString();
}

class VerifyCli : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    void SetUp() override {
        FileSet files{Path(QStringLiteral("PROG"))};
        files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
        // 0x400 bytes from 4000H fill 4000H to 43FFH, which gives the 1024 bytes in the expected
        // messages and contains the address 4155H corrupted in a later test.
        ObjcopyHex(dir.path(), RandomBytes(0x400, 9), 0x4000, files.Path("hex"));
        kdx = files.Kdx();
    }
    CliResult Download(const BoardSim& sim) {
        return RunCli(dir.path(),
                      {QStringLiteral("--device"), sim.Device(), QStringLiteral("--yes"),
                       QStringLiteral("program-download"), kdx, QStringLiteral("--verify")});
    }

    QTemporaryDir dir;
    QString kdx;
};

TEST_F(VerifyCli, ACleanDownloadVerifies) {
    BoardSim sim({});
    const CliResult r = Download(sim);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Program Download Complete!")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Program Verify Complete!")));
    // 64 records for 1024 bytes is 16 bytes a record. The results go to standard output, while the
    // "Complete!" messages are looked for on stderr. The text stops before the duration, which
    // changes from run to run.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("downloaded 64 records\nverified 1024 bytes in ")))
        << r.out.toStdString();
}

TEST_F(VerifyCli, ABoardThatCorruptsOneStoredByteIsCaughtAtThatAddress) {
    // 4155H is 341 bytes into the program, well away from both ends, so the reported address must
    // come from the comparison and not from the start of a block of reads.
    BoardSim sim({QStringLiteral("--corrupt-store"), QStringLiteral("4155H")});
    const CliResult r = Download(sim);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Program Download Complete!"))); // sums were right
    EXPECT_TRUE(r.err.contains(QStringLiteral("The program in the board is not the file's!")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("First difference at address 4155H")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 of 1024 bytes differ.")));
    EXPECT_FALSE(r.out.contains(QStringLiteral("verified")));
}

TEST(ShowCli, CsvAndJsonForOtherPrograms) {
    QTemporaryDir dir;
    DataSet d = DefaultDataSet(VersionKey());
    d.Value[kItemColourGain] = 95;
    const QString path = dir.path() + QStringLiteral("/a.sdt");
    ASSERT_TRUE(WriteSetupFile(path, d));
    CliResult r = RunCli(dir.path(), {QStringLiteral("show"), path, QStringLiteral("--format"),
                                      QStringLiteral("json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8());
    const QJsonArray items = doc.object().value(QStringLiteral("items")).toArray();
    // ASSERT, because the next line indexes the array. Output that is not valid JSON ends here
    // too: it parses to a null document, whose item list is empty.
    ASSERT_EQ(items.size(), kDataItemCount);
    EXPECT_EQ(items[kItemColourGain].toObject().value(QStringLiteral("value")).toInt(), 95);
    r = RunCli(dir.path(), {QStringLiteral("show"), QStringLiteral("--format=csv"), path});
    ASSERT_EQ(r.status, 0);
    // Rows end in CR LF. Item 0 is at D940 and each count takes four bytes, which agrees with item
    // 3 at D952 in the diff listing.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("item,address,meaning,unit,value\r\n0,D940,")));
    // The leading line end ties the match to the start of a row, so that 11 is the whole item
    // number and not the tail of a longer one.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\r\n11,B1014,Colour gain,%,95\r\n")));
    r = RunCli(dir.path(),
               {QStringLiteral("show"), path, QStringLiteral("--format"), QStringLiteral("xml")});
    // An unknown format counts as trouble, with the same status 2 that diff gives for bad
    // arguments.
    EXPECT_EQ(r.status, 2);
}

} // namespace
} // namespace quarvelta::test
