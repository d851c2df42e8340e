/*
 * Checks how port numbers turn into Linux device paths and how a refused open is explained. The
 * first two tests compare paths, by the plain rule and then with an environment variable set. The
 * last one takes a temporary file and compares the text with the owner, group and mode the system
 * reports for it.
 */
#include "link/PortDevices.h"
#include "link/QtSerialLink.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace quarvelta {
namespace {

// The rows hold the ends of each range: 1 to 16 give ttyS, 17 to 32 ttyUSB and 33 to 48 ttyACM,
// each counted from 0, while from 49 on the suffix is the number less one.
TEST(PortDevicesTest, PortNumbersMapToTheUsualLinuxDevices) {
    const struct {
        int number;
        const char* device;
    } cases[] = {{1, "/dev/ttyS0"},     {16, "/dev/ttyS15"},  {17, "/dev/ttyUSB0"},
                 {32, "/dev/ttyUSB15"}, {33, "/dev/ttyACM0"}, {48, "/dev/ttyACM15"},
                 {49, "/dev/ttyS48"},   {99, "/dev/ttyS98"}};
    for (const auto& c : cases)
        EXPECT_EQ(DefaultPortDevice(c.number), QLatin1String(c.device)) << c.number;
}

TEST(PortDevicesTest, EnvironmentNamesThePortsDevice) {
    qputenv("QUARVELTA_COM42", "/dev/pts/7");
    EXPECT_EQ(PortDevice(42), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(PortDevice(41), QStringLiteral("/dev/ttyACM8"));
    const QList<PortDeviceInfo> all = ListPortDevices();
    ASSERT_EQ(all.size(), 99);
    EXPECT_EQ(all[41].number, 42);
    EXPECT_EQ(all[41].device, QStringLiteral("/dev/pts/7"));
    qunsetenv("QUARVELTA_COM42");
}

// The refusal names who owns the device as the system says it (the advice itself is decided
// in PortPermissionTest): a file whose group may not write it gets the udev advice.
TEST(PortDevicesTest, PermissionDeniedNamesTheDevicesOwnerGroupAndMode) {
    QTemporaryFile f;
    ASSERT_TRUE(f.open());
    const QByteArray path = f.fileName().toLocal8Bit();
    ASSERT_EQ(chmod(path.constData(), 0640), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.constData(), &st), 0);
    const group* gr = getgrgid(st.st_gid);
    const passwd* pw = getpwuid(st.st_uid);
    ASSERT_NE(gr, nullptr);
    ASSERT_NE(pw, nullptr);
    // The error number is passed in, so no open has to fail to get the text.
    const QString text = DescribeOpenFailure(f.fileName(), EACCES);
    EXPECT_TRUE(text.startsWith(QString::fromLocal8Bit(std::strerror(EACCES)) + u':'));
    EXPECT_TRUE(text.contains(
        QStringLiteral("the user \"%1\" and the group \"%2\" with mode 0640")
            .arg(QString::fromLocal8Bit(pw->pw_name), QString::fromLocal8Bit(gr->gr_name))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("KERNEL==\"%1\"").arg(QFileInfo(f).fileName())));
}

} // namespace
} // namespace quarvelta
