// The tool's own settings file beside the comm settings: defaults, the round trip, other
// settings kept, and what it refuses to read or replace.
#include "data/ToolSettings.h"

#include "support/ScopedConfigHome.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quarvelta {
namespace {

// Drives the settings functions with real files in temporary folders: a path is worked out,
// settings are written and read back, and the raw bytes are compared where the layout matters.
// WriteToolSettings returns an optional error text, so a successful write is the one that tests
// false. For an installed program the path to write and the path to read differ until the user has
// a file. Read and Write here go round those functions to seed and inspect files directly.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, so a test can name a deep path such as
// etc/quarvelta/Settings.cfg without preparing it.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ToolSettings, LivesBesideTheCommSettingsAndRoundTrips) {
    QTemporaryDir dir;
    const QString path = ToolSettingsPath(dir.path());
    EXPECT_EQ(path, dir.path() + QStringLiteral("/Support/Settings.cfg"));
    EXPECT_FALSE(ReadToolSettings(path).verifyAfterDownload); // no file: the default
    // The temporary folder starts empty, so Support has to be created on the way to this first
    // write.
    ASSERT_FALSE(WriteToolSettings(path, ToolSettings{true}));
    EXPECT_EQ(Read(path), QByteArray("VerifyAfterDownload=1\r\n"));
    EXPECT_TRUE(ReadToolSettings(path).verifyAfterDownload);
    ASSERT_FALSE(WriteToolSettings(path, ToolSettings{false}));
    EXPECT_FALSE(ReadToolSettings(path).verifyAfterDownload);
}

// Installed: the administrator's default is what the user gets until they choose; their choice
// goes to their own file and is what counts from then on.
TEST(ToolSettings, AnInstalledProgramTakesTheSystemDefaultUntilTheUserChooses) {
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("usr/share/quarvelta"));
    // The folder is made so that the empty listing at the end means something: a missing folder
    // would list as empty too.
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Support")));
    const test::ScopedConfigHome home(root.filePath(QStringLiteral("home/.config")));
    const QString system = root.filePath(QStringLiteral("etc/quarvelta/Settings.cfg"));
    Write(system, "VerifyAfterDownload=1\n");
    const QString user = root.filePath(QStringLiteral("home/.config/quarvelta/Settings.cfg"));
    EXPECT_EQ(ToolSettingsPath(program), user);
    // The user's file does not exist yet, so the read path falls back to the system file and its
    // 1.
    EXPECT_TRUE(ReadToolSettings(ToolSettingsReadPath(program)).verifyAfterDownload);
    ASSERT_FALSE(WriteToolSettings(ToolSettingsPath(program), ToolSettings{false}));
    // The system file still says 1, so a false here can come only from the user's file.
    EXPECT_FALSE(ReadToolSettings(ToolSettingsReadPath(program)).verifyAfterDownload);
    EXPECT_EQ(Read(system), QByteArray("VerifyAfterDownload=1\n"));
    EXPECT_EQ(QDir(program + QStringLiteral("/Support")).entryList(QDir::Files), QStringList());
}

TEST(ToolSettings, OtherLinesAreKeptAndOddValuesReadAsOff) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Settings.cfg");
    // Mixes LF and CRLF endings, blanks around the equals sign and an empty last line; the value
    // must still read as 1.
    Write(path, "Future=yes\nVerifyAfterDownload = 1 \r\n# a note\n\n");
    EXPECT_TRUE(ReadToolSettings(path).verifyAfterDownload);
    ASSERT_FALSE(WriteToolSettings(path, ToolSettings{false}));
    // The tool's own line comes first, the others keep their order, all endings become CRLF and
    // the empty line is dropped.
    EXPECT_EQ(Read(path), QByteArray("VerifyAfterDownload=0\r\nFuture=yes\r\n# a note\r\n"));
    Write(path, "VerifyAfterDownload=yes please\n");
    EXPECT_FALSE(ReadToolSettings(path).verifyAfterDownload);
}

TEST(ToolSettings, AFifoIsNeitherReadNorReplaced) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Settings.cfg");
    ASSERT_TRUE(test::MakeFifo(path));
    // A plain open of the FIFO could hang the test. The ASSERT_TRUE inside leaves just the lambda,
    // so the node check after it still runs.
    test::WithFifoWatchdog({path}, [&] {
        EXPECT_FALSE(ReadToolSettings(path).verifyAfterDownload);
        const std::optional<QString> why = WriteToolSettings(path, ToolSettings{true});
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->contains(QStringLiteral("not a regular file"))) << why->toStdString();
    });
    EXPECT_EQ(test::NodeKind(path), mode_t(S_IFIFO));
}

// The data transfers' choice beside the program download's: each kept without touching the
// other, and the file left alone when the choice has not changed.
TEST(ToolSettings, TheDataTransfersChoiceIsKeptBesideTheDownloadsChoice) {
    QTemporaryDir dir;
    const QString path = ToolSettingsPath(dir.path());
    EXPECT_FALSE(KeptVerifyDataTransfers(dir.path())); // no file: off
    EXPECT_FALSE(KeepVerifyDataTransfers(dir.path(), false));
    EXPECT_FALSE(QFileInfo::exists(path)); // nothing changed, nothing written

    Write(path, "VerifyAfterDownload=1\r\nFuture=yes\r\n");
    ASSERT_FALSE(KeepVerifyDataTransfers(dir.path(), true));
    EXPECT_EQ(Read(path),
              QByteArray("VerifyAfterDownload=1\r\nVerifyDataTransfers=1\r\nFuture=yes\r\n"));
    EXPECT_TRUE(KeptVerifyDataTransfers(dir.path()));
    const ToolSettings both = ReadToolSettings(path);
    EXPECT_TRUE(both.verifyAfterDownload);
    EXPECT_TRUE(both.verifyDataTransfers);

    // The program download's choice rewrites the file and keeps this one.
    ASSERT_FALSE(WriteToolSettings(path, ToolSettings{false, true}));
    EXPECT_TRUE(KeptVerifyDataTransfers(dir.path()));
    ASSERT_FALSE(KeepVerifyDataTransfers(dir.path(), false));
    EXPECT_EQ(Read(path),
              QByteArray("VerifyAfterDownload=0\r\nVerifyDataTransfers=0\r\nFuture=yes\r\n"));
    EXPECT_FALSE(KeptVerifyDataTransfers(dir.path()));

    // A choice that cannot be kept says why.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/Support/Settings.cfg")));
    const std::optional<QString> why = KeepVerifyDataTransfers(blocked, true);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(QStringLiteral("Settings.cfg"))) << why->toStdString();
}

} // namespace
} // namespace quarvelta
