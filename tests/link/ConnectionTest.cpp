/*
 * Runs the opening and closing of the serial link against the fixture's port, board, clock and
 * prompts. OpenRSComm settles port and speed from the settings file or the overrides, opens the
 * port and greets the board; CloseRSComm says goodbye and takes the link offline. The tests then
 * compare the link's flags, the port settings, the bytes sent, the prompts shown and the file left
 * behind. Answers, faults and hooks have to be set before OpenRSComm, because prompts appear while
 * it runs.
 */
#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

class ConnectionTest : public LinkFixture {};

struct SettingsCase {
    const char* name;
    const char* file; // nullptr: no file
    // The port number expected after opening, which can differ from the one in the file.
    int port;
    const char* settings;
    const char* fileAfter;
};

TEST_F(ConnectionTest, SettingsFileDecidesPortAndSpeed) {
    // A missing or empty file is filled with the defaults. A file with unusable values is left
    // byte for byte as it was and only the values in use change: port 150 is held at 99, port 0 at
    // 1, and speed 4800 gives way to 9600.
    const SettingsCase cases[] = {
        {"missing", nullptr, 1, "9600,n,8,1", "1,9600\r\n"},
        {"empty", "", 1, "9600,n,8,1", "1,9600\r\n"},
        {"port clamped", "150,19200", 99, "19200,n,8,1", "150,19200"},
        {"port below 1", "0,9600", 1, "9600,n,8,1", "0,9600"},
        {"unknown speed", "3,4800", 3, "9600,n,8,1", "3,4800"},
        {"spaces", " 2 ,  19200 \r\n", 2, "19200,n,8,1", " 2 ,  19200 \r\n"},
        {"window's own form", "4, 19200 ", 4, "19200,n,8,1", "4, 19200 "},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "3,19200\r\n",
         3, "19200,n,8,1",
         "\xEF\xBB\xBF"
         "3,19200\r\n"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, or "missing" would find an old file. The directory
        // itself is removed along with its contents.
        QDir(dir.path()).removeRecursively();
        if (c.file != nullptr)
            WriteSettings(c.file);
        link.OpenRSComm(port);
        EXPECT_TRUE(link.OnlineMode);
        EXPECT_EQ(port.PortNumber(), c.port);
        EXPECT_EQ(port.Settings(), QString::fromLatin1(c.settings));
        EXPECT_EQ(ReadSettings(), QByteArray(c.fileAfter));
        EXPECT_TRUE(prompts.Messages().empty());
        // Takes the link offline again, so that OnlineMode in the next round reflects that round's
        // own opening.
        link.CloseRSComm();
    }
}

TEST_F(ConnectionTest, PortNumberThatIsNoNumberIsRepairedAndRetried) {
    // The speed is valid, yet it is lost as well: after Retry the whole file is replaced by the
    // defaults.
    WriteSettings("COM3,19200");
    // Must be queued first, since OpenRSComm asks before it returns.
    prompts.Answer(PromptAnswer::Retry);
    link.OpenRSComm(port);
    // A single message shows that the second attempt read the repaired file without complaint.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    const auto& m = prompts.Last();
    EXPECT_EQ(m.title, QStringLiteral("RSComm InitializeRSComm"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Error Number = 13\r\n\r\n")))
        << m.text.toStdString();
    EXPECT_EQ(m.icon, PromptIcon::Error);
    EXPECT_EQ(m.buttons, PromptButtons::RetryCancel);
    EXPECT_EQ(ReadSettings(), QByteArray("1,9600\r\n"));
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_EQ(port.PortNumber(), 1);
}

TEST_F(ConnectionTest, CancelledInitialisationOpensNothingAndLeavesTheFile) {
    WriteSettings("x,9600");
    link.OpenRSComm(port); // the script answers Cancel
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_EQ(port.OpenCount(), 0);
    EXPECT_TRUE(board.Traffic().empty());
    // The file is repaired on Retry only; after Cancel the bad text stays for the user to correct.
    EXPECT_EQ(ReadSettings(), QByteArray("x,9600"));
}

// Port and speed from the command line stand in for the file's: it is read only for what they
// leave open, never created or rewritten, and a part of it they replace may be anything.
TEST_F(ConnectionTest, CommandLineValuesStandInForTheSettingsFile) {
    struct Case {
        const char* name;
        const char* file; // nullptr: no file
        // No value means that this part was not given and is taken from the file or the defaults.
        std::optional<int> port;
        std::optional<QString> speed;
        int portUsed;
        const char* settings;
    };
    // A file part that is replaced is not checked: "COM3,19200" would raise error 13 by itself,
    // but with port 7 given only its speed counts.
    const Case cases[] = {
        {"both, no file", nullptr, 5, QStringLiteral("19200"), 5, "19200,n,8,1"},
        {"both, broken file", "x,y", 5, QStringLiteral("19200"), 5, "19200,n,8,1"},
        {"port, no file", nullptr, 7, std::nullopt, 7, "9600,n,8,1"},
        {"port, file's speed", "COM3,19200", 7, std::nullopt, 7, "19200,n,8,1"},
        {"speed, file's port", "3,9600", std::nullopt, QStringLiteral("19200"), 3, "19200,n,8,1"},
        {"speed, empty file", "", std::nullopt, QStringLiteral("19200"), 1, "19200,n,8,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        if (c.file != nullptr)
            WriteSettings(c.file);
        // Both parts are passed in each round, because an empty one must also cancel the value of
        // the round before: "port, no file" expects 9600 after two rounds with 19200.
        link.SetPortOverride(c.port, c.speed);
        link.OpenRSComm(port);
        EXPECT_TRUE(link.OnlineMode);
        EXPECT_TRUE(prompts.Messages().empty());
        EXPECT_EQ(port.PortNumber(), c.portUsed);
        EXPECT_EQ(port.Settings(), QString::fromLatin1(c.settings));
        // Without overrides a missing file would be created and an empty one filled; here neither
        // may happen.
        EXPECT_EQ(QFile::exists(link.CommSettingsFile()), c.file != nullptr);
        if (c.file != nullptr) {
            EXPECT_EQ(ReadSettings(), QByteArray(c.file));
        }
        link.CloseRSComm();
    }
}

TEST_F(ConnectionTest, OpenGreetsTheBoardAndCloseSaysGoodbye) {
    link.OpenRSComm(port);
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_FALSE(link.CommError);
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF}));
    link.CloseRSComm();
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_FALSE(port.IsOpen());
    // SentBytes keeps everything since the test began, so the second 0xFF is the goodbye.
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 0xFF}));
}

TEST_F(ConnectionTest, CloseBeforeAnyOpenIsHarmless) {
    link.CloseRSComm();
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ConnectionTest, MissingPortIsACommPortError) {
    // The number, source and description given here must all reappear in the message text.
    port.SetOpenError(PortError{8002, QStringLiteral("QUARVELTA.SerialPort"),
                                QStringLiteral("/dev/ttyS0: No such file or directory")});
    link.OpenRSComm(port);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Comm Port Error"));
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Error Number = 8002\r\nError Source = QUARVELTA.SerialPort\r\n\r\n"
                             "/dev/ttyS0: No such file or directory"));
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::Ok);
    EXPECT_TRUE(link.CommError);
    // The port never opened, so the prompt offers just Ok and the link stays offline with
    // CommError set.
    EXPECT_FALSE(link.OnlineMode);
}

TEST_F(ConnectionTest, SilentBoardAsksAfterFiveSecondsAndStaysOffline) {
    board.Faults().silent = true;
    const MonoTime start = clock.Now();
    // The time is taken inside the hook, at the moment the prompt appears; after OpenRSComm
    // returns the clock may have moved on.
    MonoTime askedAt{};
    prompts.OnShow([&](const ScriptedPrompts::Shown&) { askedAt = clock.Now(); });
    link.OpenRSComm(port);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("WARNING - Communication Error!"));
    // An exact comparison is possible because the time comes from the fixture's clock.
    EXPECT_EQ(askedAt - start, Seconds(5.0));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 0xFF, 0xFF})); // greeting, two resyncs
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_TRUE(link.CommError);
    EXPECT_TRUE(link.CommErrorAlert);
    EXPECT_TRUE(port.IsOpen()); // port open, board silent
}

} // namespace
} // namespace quarvelta::test
