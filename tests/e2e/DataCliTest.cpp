// quarvelta-cli's data-set commands, run as a user would against the built-in simulated board.
#include "data/DataSet.h"
#include "data/SetupFile.h"

#include "support/CliRunner.h"
#include <QFile>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quarvelta {
namespace {

// Each test runs the command-line tool in a temporary directory of its own and judges it by exit
// code, the text on both streams and the set-up file left behind. Input files are written with
// WriteSetupFile and results read with ReadSetupFile or as raw bytes. Commands name files relative
// to that directory, while the test code reaches the same files through Path. Exit code 1 is
// expected where a run failed or was incomplete, 2 where the command line itself was wrong.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

class DataCliTest : public ::testing::Test {
protected:
    CliRun Cli(const QStringList& args) {
        test::CliOptions o;
        o.workingDir = dir.path();
        const test::CliResult r = test::RunCli(dir.path(), args, o);
        // A run that hangs is reported here with its arguments, because a caller's check of the
        // exit code would not say which command it was. EXPECT is used since gtest's ASSERT macros
        // cannot leave a function that returns a value.
        EXPECT_NE(r.err, QStringLiteral("(did not finish)")) << args.join(u' ').toStdString();
        return {r.status, r.out, r.err};
    }
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray Bytes(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(DataCliTest, UploadIntoANewFileThenShowIt) {
    const CliRun up = Cli({QStringLiteral("--simulate"), QStringLiteral("upload"),
                           QStringLiteral("setup"), QStringLiteral("new.sdt")});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    const SdtReadResult r = ReadSetupFile(Path(QStringLiteral("new.sdt")));
    ASSERT_EQ(r.status, SdtStatus::Valid);
    EXPECT_EQ(r.data.Version, VersionKey());
    // The file is new, so items outside the set-up have to come from the defaults. Comparing the
    // whole data set also catches an upload that changes an item beyond the five below.
    DataSet expected = DefaultDataSet(VersionKey());
    // The simulated board's set-up values; everything else is the defaults.
    expected.Value[8] = 480;
    expected.Value[9] = 180;
    expected.Value[10] = 25;
    expected.Value[11] = 100;
    expected.Value[12] = 15;
    EXPECT_EQ(r.data, expected);

    const CliRun show = Cli({QStringLiteral("show"), QStringLiteral("new.sdt")});
    ASSERT_EQ(show.exitCode, 0);
    const QStringList lines = show.out.split(u'\n');
    // The list is searched for a complete line, so the column padding is part of what is checked.
    EXPECT_TRUE(lines.contains(
        QStringLiteral("    8  W690              480  0.1 can   Maximum cycle duration")))
        << show.out.left(1200).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(
        " 1613  W6094             200  0.1 can   CYCLE duration of ductor 8, label 99")));
}

TEST_F(DataCliTest, UploadOfAPartKeepsTheFilesOtherItems) {
    DataSet file = DefaultDataSet(VersionKey());
    file.Value[8] = 1;    // replaced by the board's value
    // This item lies outside both uploads below, so its odd value must survive the file being
    // rewritten twice.
    file.Value[14] = 77;  // not part of the set-up: kept
    file.Value[100] = 33; // label 5: replaced
    ASSERT_TRUE(WriteSetupFile(Path(QStringLiteral("f.sdt")), file));
    CliRun up = Cli({QStringLiteral("--simulate"), QStringLiteral("upload"),
                     QStringLiteral("setup"), QStringLiteral("f.sdt")});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    up = Cli({QStringLiteral("--simulate"), QStringLiteral("upload"), QStringLiteral("labels:5-3"),
              QStringLiteral("f.sdt")});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    // Sixteen items are one label: ON and CYCLE for eight ductors. The reversed range 5-3
    // therefore means label 5 alone; labels 3 to 5 would give 48.
    EXPECT_TRUE(up.out.contains(QStringLiteral("16 item(s)")));
    const DataSet after = ReadSetupFile(Path(QStringLiteral("f.sdt"))).data;
    EXPECT_EQ(after.Value[8], 480);
    EXPECT_EQ(after.Value[14], 77);
    EXPECT_EQ(after.Value[100], 0); // the simulated board's label memory is empty
}

TEST_F(DataCliTest, DownloadAsksFirstAndRefusesBadFiles) {
    ASSERT_TRUE(WriteSetupFile(Path(QStringLiteral("d.sdt")), DefaultDataSet(VersionKey())));
    const QStringList download = {QStringLiteral("--simulate"), QStringLiteral("download"),
                                  QStringLiteral("all"), QStringLiteral("d.sdt")};
    // Without --yes the command must stop at its question and end with 1.
    CliRun r = Cli(download);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("You are about to Download Data to the PLC")));
    r = Cli(QStringList(download) << QStringLiteral("--yes"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Items are numbered from 0 to 1613, so 1614 is the complete data set.
    EXPECT_TRUE(r.out.contains(QStringLiteral("1614 item(s) downloaded")));

    // A damaged file is reported, and an upload into it leaves it alone.
    const QByteArray cut = Bytes(QStringLiteral("d.sdt")).left(300);
    QFile f(Path(QStringLiteral("cut.sdt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cut);
    // Closing flushes the buffered bytes, which the child process has to find on disk.
    f.close();
    // Both runs carry --yes, so an exit code of 1 cannot come from an unanswered question.
    for (const QString& command : {QStringLiteral("download"), QStringLiteral("upload")}) {
        r = Cli({QStringLiteral("--simulate"), QStringLiteral("--yes"), command,
                 QStringLiteral("shift"), QStringLiteral("cut.sdt")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("damaged"))) << r.err.toStdString();
    }
    EXPECT_EQ(Bytes(QStringLiteral("cut.sdt")), cut);
    r = Cli({QStringLiteral("show"), QStringLiteral("cut.sdt")});
    EXPECT_EQ(r.exitCode, 1);
}

// Items the link refuses are named and not counted as transferred.
TEST_F(DataCliTest, RefusedItemsAreNamedNotCounted) {
    // One row of the table: spoil alters a good data set before it is saved, counted is looked for
    // on stdout, and the texts in named are looked for on stderr.
    struct Case {
        const char* name;
        const char* command;
        std::function<void(DataSet&)> spoil;
        const char* counted;
        QStringList named;
    };
    const Case cases[] = {
        {"two values out of range",
         "download",
         [](DataSet& d) {
             // Each value is too big for its address: a word ends at 65535 and a byte at 255. The
             // other items still go, hence 1614 - 2 = 1612.
             d.Value[8] = 70000;
             d.Value[9] = 300;
         },
         "1612 item(s) downloaded",
         {QStringLiteral("item 8 (W690, value 70000) was refused"),
          QStringLiteral("item 9 (B692, value 300) was refused"),
          QStringLiteral("2 item(s) refused, not downloaded")}},
        {"every value refused",
         "download",
         [](DataSet& d) { std::fill(d.Value.begin(), d.Value.end(), -1); },
         "0 item(s) downloaded",
         {QStringLiteral("item 1613 (W6094, value -1) was refused"),
          QStringLiteral("1614 item(s) refused, not downloaded")}},
        {"an address beyond the wire",
         "upload",
         [](DataSet& d) { d.Address[8] = QStringLiteral("W65535"); },
         "1613 item(s) uploaded",
         {QStringLiteral("item 8 (W65535, value 480) was refused"),
          QStringLiteral("1 item(s) refused, not uploaded")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet file = DefaultDataSet(VersionKey());
        // The upload row expects its message to quote 480 for item 8, so the value is fixed before
        // spoil runs. That row spoils only the address: a word at 65535 would need a second byte
        // at 65536.
        file.Value[8] = 480;
        c.spoil(file);
        // The same file name is written afresh for each row, so nothing uploaded or spoiled
        // earlier carries over.
        ASSERT_TRUE(WriteSetupFile(Path(QStringLiteral("r.sdt")), file));
        const CliRun r =
            Cli({QStringLiteral("--simulate"), QStringLiteral("--yes"),
                 QString::fromLatin1(c.command), QStringLiteral("all"), QStringLiteral("r.sdt")});
        // One refused item is enough for a failing exit code, even when more than 1600 others went
        // through.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.contains(QLatin1String(c.counted))) << r.out.toStdString();
        for (const QString& line : c.named)
            EXPECT_TRUE(r.err.contains(line)) << line.toStdString() << "\n"
                                              << r.err.right(400).toStdString();
    }
}

TEST_F(DataCliTest, RefusesUnknownPartsAndMissingArguments) {
    CliRun r = Cli({QStringLiteral("--simulate"), QStringLiteral("upload"),
                    QStringLiteral("labels:a-b"), QStringLiteral("x.sdt")});
    EXPECT_EQ(r.exitCode, 2); // a mistake in the command line
    EXPECT_TRUE(r.err.contains(QStringLiteral("usage: quarvelta-cli upload")));
    // Here the file name is absent, which must be refused as a usage error too.
    r = Cli({QStringLiteral("upload"), QStringLiteral("setup")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("usage:")));
    // The bad label range has to be caught before the target file is created.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.sdt"))));
}

} // namespace
} // namespace quarvelta
