// quarvelta-cli upload, download and diff with --verify against quarvelta-boardsim on a
// pseudo-terminal whose answers or memory spoil one byte: without --verify the wrong value
// passes as a good one, with it the command fails and names the item.
#include "DataSetImage.h"
#include "E2eSupport.h"

#include "data/DataSet.h"
#include "data/SetupFile.h"
#include "link/ProgramFileHelpers.h"

namespace quarvelta::test {
namespace {

// Bytes the board receives in an upload of the set-up data (counted from 1): the greeting, the
// mode switch (2, 3), then two a byte read: W690 at 4-7, B692's data byte is the answer to 9.
// The second reading starts at 16, twelve bytes later.
constexpr const char* kMaxOnDataByte = "9";
// This is 9 + 12: the answer carrying the same data byte of B692, one reading later. A reading
// takes twelve bytes because the five items fill six bytes of memory, two for W690 and one for
// each of the others, at two received bytes apiece.
constexpr const char* kMaxOnSecondReading = "21";

// Each test starts a simulator on a known memory image, runs the tool against its pseudo-terminal,
// and then looks at the output, the set-up file or the simulator's memory dump. Fault positions
// count from the first byte a simulator receives, so each run that relies on one needs a new
// simulator.
class DataVerifyCli : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    // The simulator holding the plant's data set, with more options (its faults).
    std::unique_ptr<BoardSim> Board(QStringList more) {
        // The image must be on disk before the simulator starts, because it is passed as the file
        // to load.
        WriteFile(Path(QStringLiteral("memory.bin")), MemoryImage(PlantData()));
        auto sim = std::make_unique<BoardSim>(
            QStringList{QStringLiteral("--load"), Path(QStringLiteral("memory.bin")),
                        QStringLiteral("--dump"), Path(QStringLiteral("dump.bin"))} +
            more);
        // The device name is the first line the simulator prints, so an empty one means it did not
        // start properly. The check cannot be an ASSERT, as the function returns a value.
        EXPECT_FALSE(sim->Device().isEmpty());
        return sim;
    }
    CliResult Cli(const BoardSim& sim, const QStringList& args) {
        return RunCli(dir.path(), QStringList{QStringLiteral("--device"), sim.Device()} + args);
    }
    // Stops the simulator before opening its dump, so the board cannot be used after this call.
    QByteArray Dump(BoardSim& sim) {
        sim.Stop();
        QFile f(Path(QStringLiteral("dump.bin")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(DataVerifyCli, UploadReadsTwiceAndNamesTheItemThatReadDifferently) {
    const QString file = Path(QStringLiteral("setup.sdt"));
    const QStringList upload{QStringLiteral("upload"), QStringLiteral("setup"), file};
    // Byte 9 is answered with B692's data, so one spoiled answer changes the whole value of that
    // item.
    const QStringList spoil{QStringLiteral("--wrong-echo-at"), QLatin1String(kMaxOnDataByte)};
    {
        auto sim = Board(spoil);
        const CliResult r = Cli(*sim, upload);
        // Without a second reading the tool has nothing to compare with, so the wrong 181 is
        // accepted and saved as a valid file.
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        const SdtReadResult read = ReadSetupFile(file);
        ASSERT_EQ(read.status, SdtStatus::Valid);
        EXPECT_EQ(read.data.Value[kItemMaxOn], 181); // the board holds 180
        // The later checks that no file exists would fail if this one were left behind.
        ASSERT_TRUE(QFile::remove(file));
    }
    // The fault is placed once in each reading. Either way the two values differ by the same
    // amount and the tool cannot tell which is right, so it must report both in the order read and
    // keep neither.
    const struct {
        const char* position;
        const char* line;
    } cases[] = {
        {kMaxOnDataByte, "quarvelta-cli: item 9 (B692, Maximum ON duration): read 181, then 180\n"},
        {kMaxOnSecondReading,
         "quarvelta-cli: item 9 (B692, Maximum ON duration): read 180, then 181\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        auto sim = Board({QStringLiteral("--wrong-echo-at"), QLatin1String(c.position)});
        const CliResult r = Cli(*sim, upload + QStringList{QStringLiteral("--verify")});
        EXPECT_EQ(r.status, 1);
        // The count of uploaded items belongs to a successful run, so stdout has to stay empty.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err, QLatin1String(c.line) +
                             QStringLiteral("quarvelta-cli: 1 item(s) read differently the second "
                                            "time: their values are not known\n"
                                            "quarvelta-cli: %1 was left as it was\n")
                                 .arg(file));
        // A single doubtful item is enough to hold back the whole file, including the four items
        // that read the same twice.
        EXPECT_FALSE(QFile::exists(file));
    }
    // A clean line: the same command writes the file.
    auto sim = Board({});
    const CliResult r = Cli(*sim, upload + QStringList{QStringLiteral("--verify")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Both readings cover the same five items, and the count does not double with --verify.
    EXPECT_EQ(r.out, file + QStringLiteral(": 5 item(s) uploaded\n"));
    EXPECT_EQ(ReadSetupFile(file).data.Value[kItemMaxOn], 180);
}

TEST_F(DataVerifyCli, DownloadReadsBackAndNamesTheItemTheBoardDoesNotHold) {
    DataSet data = PlantData();
    // PlantData leaves this item at its default, so the file is given a value of its own to follow
    // into the board.
    data.Value[kItemColourGain] = 90;
    const QString file = Path(QStringLiteral("setup.sdt"));
    ASSERT_TRUE(WriteSetupFile(file, data));
    const QStringList download{QStringLiteral("--yes"), QStringLiteral("download"),
                               QStringLiteral("setup"), file};
    // The simulator spoils what is stored at address 1014, the colour gain's byte, so the fault
    // lies in the memory and not on the line.
    const QStringList failingCell{QStringLiteral("--corrupt-store"), QStringLiteral("1014")};
    {
        auto sim = Board(failingCell);
        const CliResult r = Cli(*sim, download);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // The dump shows that the board holds 91 although 90 was sent and the command reported
        // success.
        EXPECT_EQ(uint8_t(Dump(*sim).at(1014)), 91); // unseen
    }
    auto sim = Board(failingCell);
    const CliResult r = Cli(*sim, download + QStringList{QStringLiteral("--verify")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    // Only the end of stderr is compared, which leaves room for other messages printed before the
    // verification result.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral(
        "quarvelta-cli: item 11 (B1014, Colour gain): wrote 90, read back 91\n"
        "quarvelta-cli: 1 item(s) read back differently from what was written: download again "
        "before the machine runs\n")))
        << r.err.toStdString();
}

TEST_F(DataVerifyCli, DiffReadsTheControllerTwiceAndComparesNothingThatReadDifferently) {
    const QString file = Path(QStringLiteral("plant.sdt"));
    ASSERT_TRUE(WriteSetupFile(file, PlantData()));
    // The file matches the board's memory image exactly, so a difference in the set-up section can
    // only come from the spoiled answer.
    const QStringList diff{QStringLiteral("diff"), file, QStringLiteral("--sections"),
                           QStringLiteral("setup")};
    const QStringList spoil{QStringLiteral("--wrong-echo-at"), QLatin1String(kMaxOnDataByte)};
    {
        auto sim = Board(spoil); // a difference that is not there
        const CliResult r = Cli(*sim, diff);
        // For diff, 1 means that differences were found, while 2 below means that no comparison
        // could be made.
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("1 of "))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(" 181 "))) << r.out.toStdString();
    }
    auto sim = Board(spoil);
    const CliResult r = Cli(*sim, diff + QStringList{QStringLiteral("--verify")});
    EXPECT_EQ(r.status, 2);
    // Even the items that read the same twice are not compared, so no partial table may appear.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err,
              QStringLiteral("quarvelta-cli: item 9 (B692, Maximum ON duration): read 181, then "
                             "180\nquarvelta-cli: 1 item(s) read differently the second time: "
                             "the controller's values are not known, nothing was compared\n"));

    // Two files: nothing is read, so there is nothing to verify.
    const CliResult twoFiles =
        RunCli(dir.path(), {QStringLiteral("diff"), file, file, QStringLiteral("--verify")});
    EXPECT_EQ(twoFiles.status, 2);
    EXPECT_TRUE(twoFiles.err.startsWith(QStringLiteral(
        "quarvelta-cli: --verify reads the controller twice: it takes one set-up file\n")))
        << twoFiles.err.toStdString();
}

TEST_F(DataVerifyCli, ABoardLostInTheSecondPassIsSaid) {
    // The line drops at B692's first byte of the second reading.
    auto sim = Board({QStringLiteral("--exit-after"), QStringLiteral("20")});
    const QString file = Path(QStringLiteral("setup.sdt"));
    // The first reading takes received bytes 4 to 15 and completes. In the second, W690 takes 16
    // to 19, so byte 20 belongs to B692. That is why the message names item 9 yet counts 5 items
    // as read.
    const CliResult r = Cli(*sim, {QStringLiteral("upload"), QStringLiteral("setup"), file,
                                   QStringLiteral("--verify")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Process Not Complete"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(
        "quarvelta-cli: stopped at item 9 (B692) while verifying; 5 item(s) had been read\n")))
        << r.err.toStdString();
    // A complete first reading is not enough to write the file when its verification was cut
    // short.
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace quarvelta::test
