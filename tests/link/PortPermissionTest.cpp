#include "link/PortPermission.h"

#include <gtest/gtest.h>

namespace quarvelta {
namespace {

// Joining the group is advised only where it opens the device: a group other than root whose
// members may read and write it. Everywhere else the owner, the group and the mode are named
// with a udev rule that gives the device to dialout.
TEST(PortPermissionTest, AdvisesJoiningTheGroupOnlyWhereThatOpensTheDevice) {
    const struct {
        const char* owner;
        const char* group;
        unsigned mode;
        bool join;
    } cases[] = {
        {"root", "dialout", 0660, true},  {"root", "uucp", 0660, true},
        {"root", "dialout", 0670, true},  {"root", "dialout", 0666, true},
        {"root", "root", 0660, false},    {"root", "root", 0600, false},
        {"root", "dialout", 0600, false}, {"root", "dialout", 0640, false},
        {"root", "dialout", 0620, false}, {"root", "tty", 0620, false},
        {"root", "", 0660, false},        {"lp", "lp", 0000, false},
    };
    for (const auto& c : cases) {
        const QString group = QString::fromLatin1(c.group);
        SCOPED_TRACE(QStringLiteral("%1:%2 %3")
                         .arg(QLatin1String(c.owner), group)
                         .arg(c.mode, 0, 8)
                         .toStdString());
        const QString text =
            PermissionAdvice(QStringLiteral("ttyUSB0"),
                             {QString::fromLatin1(c.owner), group, c.mode}, QStringLiteral("ann"));
        EXPECT_FALSE(text.contains(QStringLiteral("-aG root"))) << text.toStdString();
        if (c.join) {
            EXPECT_EQ(text, QStringLiteral("the device belongs to the group \"%1\"; the user ann "
                                           "must be a member of that group (sudo usermod -aG %1 "
                                           "ann, then log in again).")
                                .arg(group));
            continue;
        }
        EXPECT_FALSE(text.contains(QStringLiteral("must be a member of that group")));
        EXPECT_TRUE(
            text.contains(QStringLiteral("the user \"%1\" and the group \"%2\" with mode %3")
                              .arg(QLatin1String(c.owner), group)
                              .arg(c.mode, 4, 8, QLatin1Char('0'))))
            << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\"")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("sudo usermod -aG dialout ann")));
    }
}

} // namespace
} // namespace quarvelta
