// quarvelta-cli given a FIFO where it expects a file: every command refuses at once, names the
// reason, and leaves the FIFO as it was.
#include "E2eSupport.h"
#include "data/DataSet.h"
#include "data/SetupFile.h"
#include "support/SpecialFiles.h"

#include <QDir>

namespace quarvelta::test {
namespace {

struct CliCase {
    const char* name;
    const char* fifo;              // made in the program folder
    std::vector<const char*> args; // "@" stands for the program folder
};

void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedFilesCliTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(RefusedFilesCliTest, AFifoIsRefusedAtOnce) {
    const CliCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Support")));
    ASSERT_TRUE(
        WriteSetupFile(dir.filePath(QStringLiteral("good.sdt")), DefaultDataSet(VersionKey())));
    const QString fifo = dir.filePath(QLatin1String(c.fifo));
    ASSERT_TRUE(MakeFifo(fifo));
    QStringList args;
    for (const char* a : c.args)
        args << QString::fromLatin1(a).replace(u'@', dir.path());
    CliResult r;
    WithFifoWatchdog({fifo}, [&] { r = RunCli(dir.path(), args); });
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(fifo + QStringLiteral(" is a FIFO"))) << r.err.toStdString();
    EXPECT_EQ(NodeKind(fifo), mode_t(S_IFIFO));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedFilesCliTest,
    ::testing::Values(
        CliCase{"show", "pipe.sdt", {"show", "@/pipe.sdt"}},
        CliCase{"upload", "pipe.sdt", {"--simulate", "upload", "all", "@/pipe.sdt"}},
        CliCase{"download", "pipe.sdt", {"--simulate", "--yes", "download", "all", "@/pipe.sdt"}},
        CliCase{"reportFrom", "pipe.sdt", {"report", "@/pipe.sdt", "@/out.pdf"}},
        CliCase{"reportInto", "pipe.pdf", {"report", "@/good.sdt", "@/pipe.pdf"}},
        CliCase{"programDownload", "pipe.kdx", {"--simulate", "program-download", "@/pipe.kdx"}},
        CliCase{"programUpload", "pipe.kdx", {"--simulate", "program-upload", "@/pipe.kdx"}},
        // The speed comes from the settings file when only the port is given.
        CliCase{"settings", "Support/RSPort.cfg", {"--port", "1", "read", "B690"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarvelta::test
