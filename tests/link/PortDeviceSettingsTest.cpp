// The devices the user gives port numbers, kept in Settings.cfg beside the tool's other
// settings: read and written without losing other lines, and which device a number stands for
// when the environment, the user's settings and the usual mapping all have one.
#include "link/PortDeviceSettings.h"

#include "link/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quarvelta {
namespace {

// Checks the numbered device lines of the settings file and the choice of a device for a port
// number. Each test gets its own temporary directory, so the file starts out missing; Write and
// Read handle its raw bytes, which lets the tests compare line ends and line order exactly. The
// remaining tests work on maps, an environment variable and single device names without touching
// the file.
class PortDeviceSettingsTest : public ::testing::Test {
protected:
    QString Path() const { return PortDeviceSettingsPath(dir.path()); }
    void Write(const QByteArray& content) {
        // The settings path may lie in a folder that does not exist yet, and opening a file for
        // writing does not create folders.
        QDir().mkpath(QFileInfo(Path()).absolutePath());
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray Read() const {
        QFile f(Path());
        // A file that cannot be opened reads as empty, the same as one without content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(PortDeviceSettingsTest, TheDevicesAreTheToolSettingsFilesPortDeviceLines) {
    EXPECT_EQ(Path(), SettingsFilePath(dir.path(), QStringLiteral("Settings.cfg")));
    EXPECT_TRUE(ReadPortDeviceMap(Path()).isEmpty()) << "no file";
    Write("VerifyAfterDownload=1\r\n"
          "PortDevice4=rfc2217://press1-ds:4001\r\n"
          " portdevice17 = /dev/ttyUSB3 \n"
          "PortDevice0=/dev/zero-is-no-port\r\n"
          "PortDevice100=/dev/nor-is-100\r\n"
          "PortDevice5=\r\n"
          "PortDeviceX=/dev/x\r\n"
          "Other=1\r\n");
    // Only numbers 4 and 17 survive: key case and spaces around key and value do not matter, but
    // 0, 100, an empty value and a key without a number are passed over.
    const PortDeviceMap expected{{4, QStringLiteral("rfc2217://press1-ds:4001")},
                                 {17, QStringLiteral("/dev/ttyUSB3")}};
    EXPECT_EQ(ReadPortDeviceMap(Path()), expected);
    EXPECT_EQ(UserPortDevices(dir.path()), expected);
}

TEST_F(PortDeviceSettingsTest, WritingReplacesTheDevicesAndKeepsTheOtherSettings) {
    Write("VerifyAfterDownload=1\r\nPortDevice4=tcp://old:1\r\nSomeoneElse=x\r\n");
    // A false result means the write succeeded, even though two entries are unusable.
    ASSERT_FALSE(WritePortDeviceMap(Path(), {{2, QStringLiteral(" tcp://10.1.2.30:4001 ")},
                                             {9, QStringLiteral("/dev/ttyACM0")},
                                             {11, QStringLiteral("  ")},
                                             {12, QStringLiteral("bad\nline")}}));
    // The old PortDevice4 line is gone because the map replaces the whole set. Devices come first
    // in number order, trimmed; the blank 11 and the 12 with a line break are left out, and other
    // settings keep their order.
    EXPECT_EQ(Read(), QByteArray("PortDevice2=tcp://10.1.2.30:4001\r\n"
                                 "PortDevice9=/dev/ttyACM0\r\n"
                                 "VerifyAfterDownload=1\r\n"
                                 "SomeoneElse=x\r\n"));
    // An empty map removes every device line and leaves the rest.
    ASSERT_FALSE(WritePortDeviceMap(Path(), {}));
    EXPECT_EQ(Read(), QByteArray("VerifyAfterDownload=1\r\nSomeoneElse=x\r\n"));
}

TEST_F(PortDeviceSettingsTest, TheEnvironmentThenTheUsersDeviceThenTheUsualOne) {
    const PortDeviceMap given{{3, QStringLiteral("rfc2217://ds:4003")},
                              {4, QStringLiteral("/dev/ttyUSB9")}};
    // Port 4 now has a device in the environment and in the map, so the check on it below shows
    // that the environment wins.
    qputenv("QUARVELTA_COM4", "/dev/pts/8");
    EXPECT_EQ(PortDevice(3, given), QStringLiteral("rfc2217://ds:4003"));
    EXPECT_EQ(PortDevice(4, given), QStringLiteral("/dev/pts/8"));
    EXPECT_TRUE(PortDeviceFromEnvironment(4));
    EXPECT_FALSE(PortDeviceFromEnvironment(3));
    // Without either, the usual device counts from zero: port 5 is /dev/ttyS4.
    EXPECT_EQ(PortDevice(5, given), QStringLiteral("/dev/ttyS4"));
    EXPECT_EQ(PortDevice(3), QStringLiteral("/dev/ttyS2"));
    const QList<PortDeviceInfo> all = ListPortDevices(given);
    // The list starts at port 1, so index 2 is port 3 and index 3 is port 4.
    EXPECT_EQ(all[2].device, QStringLiteral("rfc2217://ds:4003"));
    EXPECT_TRUE(all[2].network);
    EXPECT_TRUE(all[2].exists) << "a network port counts as present";
    EXPECT_FALSE(all[3].network);
    // The variable belongs to the whole process and would change port 4 for later tests.
    qunsetenv("QUARVELTA_COM4");
}

TEST_F(PortDeviceSettingsTest, WhatCannotStandForAPortNumber) {
    const struct {
        const char* device;
        const char* why; // nullptr: it can
    } cases[] = {
        {"", nullptr},
        {"/dev/ttyUSB3", nullptr},
        {"rfc2217://10.1.2.30:4001", nullptr},
        {"tcp://ds:4001 ", nullptr},
        {"tcp://ds", "\"tcp://ds\" is not a network address the tool can use: the port number is "
                     "missing (HOST:PORT). Write tcp://HOST:PORT or rfc2217://HOST:PORT."},
        {"serial://ds:1", "is not a kind of network port this tool knows"},
        {"/dev/tty\tUSB0", "A device name cannot hold a line break or other control character."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const std::optional<QString> why = PortDeviceProblem(QString::fromLatin1(c.device));
        ASSERT_EQ(why.has_value(), c.why != nullptr);
        if (why) {
            EXPECT_TRUE(why->contains(QString::fromLatin1(c.why))) << why->toStdString();
        }
    }
    // An overlong name is refused too, here with 2000 characters.
    EXPECT_TRUE(PortDeviceProblem(QString(2000, u'x')));
}

} // namespace
} // namespace quarvelta
