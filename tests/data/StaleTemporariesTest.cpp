// Every file the tool saves atomically (a set-up file, the shift export, the tool's settings,
// the comm port settings, both as the Comm Port window and as the link write them): a
// temporary that a killed save of that file left behind goes when the file is saved again,
// and one that another running instance is writing stays.
#include "data/SetupFile.h"
#include "data/ShiftExport.h"
#include "data/ToolSettings.h"
#include "data/modUtility.h"
#include "link/CommPortSettings.h"
#include "support/LinkFixture.h"
#include "support/ScriptedFileDialogs.h"

#include <functional>
#include <sys/file.h>

namespace quarvelta::test {
namespace {

struct Writer {
    const char* name;
    const char* file; // below the program folder
    std::function<bool(const QString& path, RSComm& link, SerialPort& port)> save;
};

void PrintTo(const Writer& w, std::ostream* os) {
    *os << w.name;
}

void Write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

class StaleTemporaries : public LinkFixture, public ::testing::WithParamInterface<Writer> {};

TEST_P(StaleTemporaries, AKilledSavesTemporaryGoesAndALiveOnesStays) {
    const Writer& w = GetParam();
    const QString path = dir.path() + u'/' + QLatin1String(w.file);
    const QString stale = path + QStringLiteral(".Kill09.quarvelta-tmp");
    const QString live = path + QStringLiteral(".Alive1.quarvelta-tmp");
    Write(stale, "cut short");
    Write(live, "being written");
    QFile holder(live);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(w.save(path, link, port));

    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 2);
}

const Writer kWriters[] = {
    {"SetupFile", "x.sdt",
     [](const QString& path, RSComm&, SerialPort&) {
         return WriteSetupFile(path, DefaultDataSet(VersionKey()));
     }},
    {"ShiftExport", "shift.txt",
     [](const QString& path, RSComm&, SerialPort&) {
         modUtility u;
         u.InitDataSets();
         ScriptedFileDialogs dialogs;
         ScriptedPrompts prompts;
         dialogs.Answer(path);
         return ExportShiftData(u, dialogs, prompts);
     }},
    {"ToolSettings", "Support/Settings.cfg",
     [](const QString& path, RSComm&, SerialPort&) {
         return !WriteToolSettings(path, ToolSettings{}).has_value();
     }},
    {"CommPortWindow", "Support/RSPort.cfg",
     [](const QString& path, RSComm&, SerialPort&) {
         return !WriteCommPortSettings(path, CommPortSettings{2, 9600}).has_value();
     }},
    // The link writes the file with its defaults when there is none.
    {"LinkDefaults", "Support/RSPort.cfg",
     [](const QString&, RSComm& link, SerialPort& port) {
         link.OpenRSComm(port);
         return link.OnlineMode;
     }},
};

INSTANTIATE_TEST_SUITE_P(Writers, StaleTemporaries, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarvelta::test
