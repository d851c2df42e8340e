// The fleet file: what it accepts, and that every refusal names the file, the line and the key.
#include "fleet/FleetFile.h"

#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

// press-1 gives all the keys and press-2 only the port, so the second shows the defaults: speed
// 9600, empty notes and no board type. Its port is written as the number 3 and comes back as the
// text "3".
TEST(FleetFileTest, ReadsAuthorControllersPortsSpeedsAndNotes) {
    const FleetReadResult r = ParseFleet(R"(author = "Maintenance <maint@example.com>"
[controllers.press-1]
port = "/dev/ttyUSB0"
speed = 19200
notes = "Line 2, left"
board-type = "D"
[controllers.press-2]
port = 3
)",
                                         QStringLiteral("fleet.toml"));
    ASSERT_TRUE(r.fleet) << r.error.toStdString();
    EXPECT_EQ(r.fleet->author, QStringLiteral("Maintenance <maint@example.com>"));
    ASSERT_EQ(r.fleet->controllers.size(), 2u);
    EXPECT_EQ(r.fleet->controllers[0],
              (FleetController{QStringLiteral("press-1"), QStringLiteral("/dev/ttyUSB0"), 19200,
                               QStringLiteral("Line 2, left"), 'D'}));
    EXPECT_EQ(r.fleet->controllers[1],
              (FleetController{QStringLiteral("press-2"), QStringLiteral("3"), 9600, {}}));
}

// One refused file. The label becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct BadFleet {
    const char* label;
    const char* text;
    const char* error; // the start of the message
};

class FleetFileRefusalTest : public ::testing::TestWithParam<BadFleet> {};

TEST_P(FleetFileRefusalTest, NamesFileLineAndKey) {
    const FleetReadResult r = ParseFleet(GetParam().text, QStringLiteral("plant.toml"));
    EXPECT_FALSE(r.fleet);
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(GetParam().error))) << r.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FleetFileRefusalTest,
    ::testing::Values(
        BadFleet{"SpeedNotOfTheBoard", "[controllers.a]\nport = 1\nspeed = 4800\n",
                 "plant.toml:3: controllers.a.speed: the speed is 9600 or 19200"},
        BadFleet{"PortMissing", "[controllers.a]\nnotes = \"x\"\n",
                 "plant.toml:1: controllers.a: port is missing"},
        BadFleet{"PortNumberOutOfRange", "\n[controllers.a]\nport = 100\n",
                 "plant.toml:3: controllers.a.port: a port number is 1 to 99"},
        BadFleet{"UnknownKey", "[controllers.a]\nport = 1\nbaud = 9600\n",
                 "plant.toml:3: controllers.a.baud: unknown key"},
        BadFleet{"BoardTypeOfTwoCharacters", "[controllers.a]\nport = 1\nboard-type = \"DD\"\n",
                 "plant.toml:3: controllers.a.board-type: a board type is one "
                 "character"},
        BadFleet{"BoardTypeNotInTheTables", "[controllers.a]\nport = 1\nboard-type = \"Z\"\n",
                 "plant.toml:3: controllers.a.board-type: Z is no board type"},
        BadFleet{"BoardTypeNotText", "[controllers.a]\nport = 1\nboard-type = 4\n",
                 "plant.toml:3: controllers.a.board-type: a text"},
        BadFleet{"NameLeavesTheFolder", "[controllers.\"../x\"]\nport = 1\n",
                 "plant.toml:1: controllers.../x: a controller's name"},
        BadFleet{"NameWithSlash", "[controllers.\"a/b\"]\nport = 1\n",
                 "plant.toml:1: controllers.a/b: a controller's name"},
        BadFleet{"NameOfGitItself", "[controllers.\".git\"]\nport = 1\n",
                 "plant.toml:1: controllers..git: a controller's name"},
        BadFleet{"AuthorNotText", "author = 3\n[controllers.a]\nport = 1\n",
                 "plant.toml:1: author: a text"},
        BadFleet{"NoControllers", "author = \"x <y>\"\n", "plant.toml: no [controllers.NAME]"},
        BadFleet{"NotToml", "[controllers.a\nport = 1\n", "plant.toml:1: "}),
    [](const ::testing::TestParamInfo<BadFleet>& i) { return std::string(i.param.label); });

TEST(FleetFileTest, SafeNamesAreOneFolderAndNoMore) {
    for (const char* good : {"press-1", "P_2", "line3.left", "9"})
        EXPECT_TRUE(IsSafeControllerName(QString::fromLatin1(good))) << good;
    // The name becomes a folder in the repository, so whatever could lead out of it or hide in it
    // is refused: separators of both kinds, "..", a leading dot, a leading dash, blanks and a line
    // break at the end.
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", ".git", "-x", "a b", "x\n"})
        EXPECT_FALSE(IsSafeControllerName(QString::fromLatin1(bad))) << bad;
    // The letter a is allowed, so these 65 characters can be refused only for their length.
    EXPECT_FALSE(IsSafeControllerName(QString(65, u'a')));
}

} // namespace
} // namespace quarvelta::test
