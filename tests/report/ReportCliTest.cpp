// quarvelta-cli report: a set-up file in, a PDF out, no board.
#include "PdfReadBack.h"
#include "data/SetupFile.h"
#include "support/CliRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quarvelta {
namespace {

using namespace test;

// Runs the command-line program as a child process and judges it by what a script would see: exit
// status, output text and the PDF left on disk. The fixture writes a set-up file with two known
// values into a temporary folder, and the tests pass its path to the report command. Successful
// output is read back through poppler's tools, while the refusal cases check that no PDF appeared.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// LC_ALL is pinned because the checks compare exact texts such as "1,234", which must not depend
// on the locale of the machine.
CliRun RunCli(const QString& programDir, const QStringList& args) {
    test::CliOptions o;
    o.env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    o.timeoutMs = 30000;
    const test::CliResult r = test::RunCli(programDir, args, o);
    return {r.status, r.out, r.err};
}

class ReportCli : public testing::Test {
protected:
    void SetUp() override {
        DataSet d = DefaultDataSet(VersionKey());
        d.Value[ShiftItem(0)] = 1234;
        d.Value[OnItem(6, 2)] = 177;
        ASSERT_TRUE(WriteSetupFile(mSdt, d));
    }
    QTemporaryDir mDir;
    // Initialised from mDir, so it has to stay declared after it.
    const QString mSdt = mDir.filePath(QStringLiteral("demo.sdt"));
    const QString mPdf = mDir.filePath(QStringLiteral("out.pdf"));
};

// One option is passed as two arguments and the other with an equals sign, so both spellings are
// covered. Label 6 had only its third value set, hence the row 0, 0, 177.
TEST_F(ReportCli, PrintsTheChosenSectionsAndLabelsOfTheFile) {
    const CliRun r =
        RunCli(mDir.path(), {QStringLiteral("report"), mSdt, mPdf, QStringLiteral("--sections"),
                             QStringLiteral("shift,labels"), QStringLiteral("--labels=5-7")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, mPdf + QStringLiteral(": 2 pages\n"));
    const QStringList pages = PdfPages(mPdf);
    ASSERT_EQ(pages.size(), 2);
    for (const QString& page : pages)
        EXPECT_TRUE(page.contains(QStringLiteral("QUARVELTA Report: [demo.sdt]")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Data Collection Counts")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1,234")));
    EXPECT_EQ(LabelRows(pages[1]), (QList<int>{5, 6, 7}));
    EXPECT_TRUE(
        pages[1].contains(QRegularExpression(QStringLiteral("6 On Dur\\.:\\s+0\\s+0\\s+177"))));
}

// Exit code 2 stands for arguments that cannot be used, 1 for a set-up file that cannot be read.
// The cases share mPdf, so a file left by one would fail the later ones too.
TEST_F(ReportCli, RefusesBadArgumentsAndBadFilesWithoutWritingAnything) {
    QFile junk(mDir.filePath(QStringLiteral("junk.sdt")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a set-up file");
    junk.close();
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{mSdt}, 2},
        {{mSdt, mPdf, QStringLiteral("--sections"), QStringLiteral("setup,colours")}, 2},
        {{mSdt, mPdf, QStringLiteral("--labels"), QStringLiteral("5-451")}, 2},
        {{mSdt, mPdf, QStringLiteral("--labels"), QStringLiteral("seven")}, 2},
        {{mSdt, mPdf, QStringLiteral("--page-size"), QStringLiteral("legal")}, 2},
        {{mSdt, mPdf, QStringLiteral("--labels")}, 2},
        {{junk.fileName(), mPdf}, 1},
        {{mDir.filePath(QStringLiteral("missing.sdt")), mPdf}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun r = RunCli(mDir.path(), QStringList{QStringLiteral("report")} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("quarvelta-cli: "))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(mPdf));
    }
}

// A service or a cron job has no XDG_RUNTIME_DIR; the report's font system must not warn about
// it on the error output a script reads, nor must the commands without one.
TEST_F(ReportCli, SaysNothingAboutAMissingRuntimeFolder) {
    // Calls test::RunCli directly because the local wrapper gives no access to the environment.
    test::CliOptions o;
    o.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    o.timeoutMs = 30000;
    const QStringList runs[] = {
        {QStringLiteral("report"), mSdt, mPdf},
        {QStringLiteral("report"), QStringLiteral("--help")},
        {QStringLiteral("--simulate"), QStringLiteral("read"), QStringLiteral("W690")},
    };
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const test::CliResult r = test::RunCli(mDir.path(), args, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.out.isEmpty());
        EXPECT_EQ(r.err, QString());
    }
    // Silence alone would not show that the first run worked, so its PDF must also have pages.
    EXPECT_FALSE(PdfPages(mPdf).isEmpty());
}

} // namespace
} // namespace quarvelta
