#include "link/PortDevices.h"
#include "link/QtSerialLink.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>

namespace quarvelta {
namespace {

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

TEST(PortDevicesTest, PermissionDeniedNamesTheDevicesGroup) {
    QTemporaryFile f;
    ASSERT_TRUE(f.open());
    struct stat st {};
    ASSERT_EQ(stat(f.fileName().toLocal8Bit().constData(), &st), 0);
    const group* gr = getgrgid(st.st_gid);
    ASSERT_NE(gr, nullptr);
    const QString text = DescribeOpenFailure(f.fileName(), EACCES);
    EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(gr->gr_name))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("must be a member of that group")));
}

} // namespace
} // namespace quarvelta
