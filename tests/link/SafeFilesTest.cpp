/*
 * Checks that entries such as a FIFO, a character device, a directory or a socket are refused
 * where a regular file is wanted, with a reason that names the path and the kind. A table first
 * puts each kind to WriteTargetProblem and ReadSourceProblem directly. The fixtures after it then
 * reach the same refusals through the link, the fault texts and the simulated board. Each of those
 * tests puts the special entry in place, makes the call, and then looks at the prompt or error
 * text and mostly at what is left on disk. Calls that could block on a FIFO run inside
 * WithFifoWatchdog.
 */
#include "link/SafeFiles.h"
#include "link/FaultTexts.h"
#include "link/IntelHex.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QTemporaryDir>

namespace quarvelta::test {
namespace {

// One kind of directory entry with its two verdicts. They are kept apart because they can differ:
// an absent entry may be written but not read.
struct Case {
    const char* name;
    // Makes the entry at path (in a fresh folder dir); false when it cannot be made here.
    bool (*make)(const QString& dir, const QString& path);
    const char* writeProblem; // part of WriteTargetProblem's reason; nullptr: writable
    const char* readProblem;  // part of ReadSourceProblem's reason; nullptr: readable
};

bool WriteOne(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}
// The node is made beside the entry and path becomes a link to it. An empty node name counts as
// failure, so no link is made and the test is skipped.
bool CharDevice(const QString& dir, const QString& path) {
    const QString node = MakeCharDevice(dir + QStringLiteral("/device"));
    return !node.isEmpty() && QFile::link(node, path);
}

// The makers take no captures, since make is a plain function pointer. Absent creates nothing and
// still returns true, because nothing being there is the case under test. DanglingSymlink expects
// the same verdicts as Absent: following the link leads to a name where no file exists.
const Case kCases[] = {
    {"RegularFile", [](const QString&, const QString& path) { return WriteOne(path); }, nullptr,
     nullptr},
    {"Absent", [](const QString&, const QString&) { return true; }, nullptr, "does not exist"},
    {"SymlinkToRegularFile",
     [](const QString& dir, const QString& path) {
         // QFile::link takes the existing file first and the name of the new link second.
         return WriteOne(dir + "/target") && QFile::link(dir + "/target", path);
     },
     nullptr, nullptr},
    {"DanglingSymlink",
     [](const QString& dir, const QString& path) { return QFile::link(dir + "/none", path); },
     nullptr, "does not exist"},
    {"SymlinkToDevice", CharDevice, "is a character device", "is a character device"},
    {"DevNull", [](const QString&, const QString& path) { return QFile::link("/dev/null", path); },
     "is a character device", "is a character device"},
    {"Fifo", [](const QString&, const QString& path) { return MakeFifo(path); }, "is a FIFO",
     "is a FIFO"},
    {"Directory", [](const QString&, const QString& path) { return QDir().mkdir(path); },
     "is a directory", "is a directory"},
    {"Socket", [](const QString&, const QString& path) { return MakeSocket(path); }, "is a socket",
     "is a socket"},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SafeFilesTest : public ::testing::TestWithParam<Case> {};

// The checks look at what is there (following symlinks) without opening it: a FIFO costs no
// wait, and only a regular file, or nothing, may be written over.
TEST_P(SafeFilesTest, RefusesWhatIsNotARegularFile) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/entry");
    // GTEST_SKIP returns from the test body, so neither check runs on an entry that was not made.
    if (!c.make(dir.path(), path))
        GTEST_SKIP() << "cannot make this kind of file here";
    // Declared outside the lambda so that both results outlive the watchdog and can be compared
    // afterwards.
    std::optional<QString> write, read;
    WithFifoWatchdog({path}, [&] {
        write = WriteTargetProblem(path);
        read = ReadSourceProblem(path);
    });
    // ASSERT_TRUE returns from this lambda alone, so a missing write reason does not stop the read
    // reason from being checked. It also guards the dereferences below it.
    const auto expect = [&path](const std::optional<QString>& problem, const char* expected) {
        if (expected == nullptr) {
            // The streamed text is evaluated only when the expectation fails, and then problem
            // holds a value to dereference.
            EXPECT_FALSE(problem) << problem->toStdString();
            return;
        }
        ASSERT_TRUE(problem);
        // The reason must begin with the path that was asked about. For SymlinkToDevice that is
        // the link, ending in /entry, and not the node ending in /device.
        EXPECT_TRUE(problem->startsWith(path)) << problem->toStdString();
        EXPECT_TRUE(problem->contains(QLatin1String(expected))) << problem->toStdString();
    };
    expect(write, c.writeProblem);
    expect(read, c.readProblem);
}

// The row name becomes the end of the test name, as in
// Kinds/SafeFilesTest.RefusesWhatIsNotARegularFile/Fifo, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, SafeFilesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The readers and writers, through their own entry points ---

class RefusedFilesTest : public LinkFixture {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    // What was shown, as "title|text" lines.
    QString Shown() const {
        // Title and text are joined so that one search can tie a message to the reader that showed
        // it.
        QStringList r;
        for (const auto& m : prompts.Messages())
            r << m.title + u'|' + m.text;
        return r.join(u'\n');
    }
};

// Tries the same settings path twice in one fixture, first as a link to a device and then as a
// FIFO. Both times the link must stay offline after a single prompt.
TEST_F(RefusedFilesTest, ASettingsFileThatIsADeviceOrFifoIsRefusedAndLeftAsItIs) {
    QDir().mkpath(Path(QStringLiteral("Support")));
    const QString cfg = Path(QStringLiteral("Support/RSPort.cfg"));
    QV_CHAR_DEVICE_OR_SKIP(device, Path(QStringLiteral("null")));
    ASSERT_TRUE(QFile::link(device, cfg));
    WithFifoWatchdog({}, [&] { link.OpenRSComm(port); });
    EXPECT_FALSE(link.OnlineMode);
    // No open at all shows that the settings are refused before the port is touched.
    EXPECT_EQ(port.OpenCount(), 0);
    ASSERT_EQ(prompts.Messages().size(), 1u) << Shown().toStdString();
    EXPECT_EQ(prompts.Last().title, QStringLiteral("RSComm InitializeRSComm"));
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Error Number = 75\r\n\r\n")));
    EXPECT_TRUE(prompts.Last().text.contains(cfg + QStringLiteral(" is a character device")))
        << prompts.Last().text.toStdString();
    // NodeKind reports a link as a link, so the two checks together show that the device is still
    // a device and that the link was not replaced by a regular file.
    EXPECT_EQ(NodeKind(device), mode_t(S_IFCHR));
    EXPECT_EQ(NodeKind(cfg), mode_t(S_IFLNK));

    // Cleared so that the count of one below belongs to the second attempt.
    prompts.Clear();
    // Removing a link takes away the link and not the device it points to.
    ASSERT_TRUE(QFile::remove(cfg));
    ASSERT_TRUE(MakeFifo(cfg));
    WithFifoWatchdog({cfg}, [&] { link.OpenRSComm(port); });
    EXPECT_FALSE(link.OnlineMode);
    ASSERT_EQ(prompts.Messages().size(), 1u) << Shown().toStdString();
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("is a FIFO")));
    EXPECT_EQ(NodeKind(cfg), mode_t(S_IFIFO));
}

// One file of a valid program set replaced by a FIFO: each reader says so at once, in its own
// message, and the set is not valid.
struct ProgramCase {
    const char* ext;
    // Becomes the first character of the .kdx file. The lcf row uses ':', a type whose set
    // includes an .lcf file.
    char boardChar;
    const char* title; // the reader's error message
    bool dump;         // the HEX file is read by the download itself
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.ext;
}

// The base fixture is already a GoogleTest Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RefusedProgramFileTest : public RefusedFilesTest,
                               public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(RefusedProgramFileTest, AFifoInTheProgramSetIsRefusedWithoutWaiting) {
    const ProgramCase& c = GetParam();
    const QString base = Path(QStringLiteral("PROG"));
    // All four files are first written as a valid set, so the FIFO that replaces one of them is
    // the sole reason for a refusal.
    WriteFile(base + QStringLiteral(".kdx"), QByteArray(1, c.boardChar) + ",KALDEX PROGRAM\r\n");
    WriteFile(base + QStringLiteral(".rev"), "ABC1<0:\r\n");
    WriteFile(base + QStringLiteral(".lcf"), ":" + QByteArray(34, '0') + "100330000%\r\n");
    WriteFile(base + QStringLiteral(".hex"),
              HexRecordLine(0x2000, "\x01\x02") + "\r\n" + HexEndRecord() + "\r\n");
    const QString fifo = base + u'.' + QLatin1String(c.ext);
    ASSERT_TRUE(QFile::remove(fifo));
    ASSERT_TRUE(MakeFifo(fifo));
    Open();
    WithFifoWatchdog({fifo}, [&] {
        link.DownloadFile(base + QStringLiteral(".kdx"));
        // DownloadFile accepts the set even when the .hex is a FIFO, since that file is not read
        // until DumpProgram. The Yes must be queued before DumpProgram asks its question.
        if (c.dump) {
            ASSERT_TRUE(link.ValidProgram()) << Shown().toStdString();
            prompts.Answer(PromptAnswer::Yes);
            link.DumpProgram();
        }
    });
    // In the hex row the set was valid inside the lambda, so here the failed dump must also have
    // withdrawn that validity.
    EXPECT_FALSE(link.ValidProgram());
    EXPECT_FALSE(link.TransferComplete());
    // Searches everything shown and not just the last prompt. For the kdx row the match is
    // "RSComm-Download File|Error Number = 75", a blank line, then the FIFO's path and " is a
    // FIFO".
    EXPECT_TRUE(Shown().contains(QLatin1String(c.title) +
                                 QStringLiteral("|Error Number = 75\r\n"
                                                "\r\n") +
                                 fifo + QStringLiteral(" is a FIFO")))
        << Shown().toStdString();
    EXPECT_EQ(NodeKind(fifo), mode_t(S_IFIFO));
    if (c.dump) {
        // The one data record holds 01 02 for 2000H, so a record that got through would have left
        // 1 here.
        EXPECT_EQ(board.Peek(0x2000), 0); // nothing of the program reached the board
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedProgramFileTest,
    ::testing::Values(ProgramCase{"kdx", 'D', "RSComm-Download File", false},
                      ProgramCase{"rev", 'D', "RSComm-Set Program Ident", false},
                      ProgramCase{"lcf", ':', "RSComm-Set Program Config", false},
                      ProgramCase{"hex", ':', "RSComm DumpProgram", true}),
    [](const auto& info) { return std::string(info.param.ext); });

// The caller still gets a usable heading when the texts cannot be read: code 0x42 gives "Fault
// Code (42H): " with nothing after it, and the reason goes to a prompt.
TEST_F(RefusedFilesTest, AFifoAsTheFaultDescriptionFileIsRefusedWithoutWaiting) {
    QDir().mkpath(Path(QStringLiteral("Support")));
    const QString fifo = Path(QStringLiteral("Support/FaultErrCodes.txt"));
    ASSERT_TRUE(MakeFifo(fifo));
    QString description;
    WithFifoWatchdog({fifo}, [&] {
        description = FaultDescription(link.ProgramDir(), link.UserPrompts(), 0x42);
    });
    EXPECT_EQ(description, QStringLiteral("Fault Code (42H): "));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("RSComm FaultDescription"));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("is a FIFO")));
}

// The upload checks every file of the set before it writes any: a HEX file that is a link to
// a device leaves the device, the link and the old revision file as they were.
TEST_F(RefusedFilesTest, AnUploadOntoADeviceWritesNothing) {
    const QString base = Path(QStringLiteral("PROG"));
    WriteFile(base + QStringLiteral(".kdx"), "4,X\r\n");
    WriteFile(base + QStringLiteral(".rev"), "OLD1<0:\r\n");
    QV_CHAR_DEVICE_OR_SKIP(device, Path(QStringLiteral("null")));
    ASSERT_TRUE(QFile::link(device, base + QStringLiteral(".hex")));
    Open();
    // UploadFile chooses the set and InUploadMode(true) arms the upload; both must come before
    // UploadProgram.
    link.UploadFile(base + QStringLiteral(".kdx"));
    link.InUploadMode(true);
    link.UploadProgram();
    EXPECT_FALSE(link.TransferComplete());
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_EQ(prompts.Last().title, QStringLiteral("RSComm-Upload Program"));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral(".hex is a character device")))
        << prompts.Last().text.toStdString();
    EXPECT_EQ(ReadFile(base + QStringLiteral(".rev")), QByteArray("OLD1<0:\r\n"));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".lcf")));
    EXPECT_EQ(NodeKind(device), mode_t(S_IFCHR));
    EXPECT_EQ(NodeKind(base + QStringLiteral(".hex")), mode_t(S_IFLNK));
}

TEST_F(RefusedFilesTest, TheSimulatorsMemoryImageIsNeitherReadFromAFifoNorWrittenOverADevice) {
    const QString fifo = Path(QStringLiteral("image.fifo"));
    ASSERT_TRUE(MakeFifo(fifo));
    QString error;
    WithFifoWatchdog({fifo}, [&] { EXPECT_FALSE(board.LoadMemory(fifo, &error)); });
    EXPECT_TRUE(error.contains(QStringLiteral("is a FIFO"))) << error.toStdString();
    const QString image = Path(QStringLiteral("image.bin"));
    WriteFile(image, "\x01\x02\x03");
    // A regular file must still load, which shows that the refusal above was about the kind of
    // file. The bytes 1, 2, 3 land at addresses 0 to 2, hence the 3 at address 2.
    ASSERT_TRUE(board.LoadMemory(image, &error)) << error.toStdString();
    EXPECT_EQ(board.Peek(2), 3);
    // Where no device can be made the test is skipped from here, after the FIFO and regular file
    // checks have run.
    QV_CHAR_DEVICE_OR_SKIP(device, Path(QStringLiteral("null")));
    EXPECT_FALSE(board.DumpMemory(device, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is a character device"))) << error.toStdString();
    EXPECT_EQ(NodeKind(device), mode_t(S_IFCHR));
}

} // namespace
} // namespace quarvelta::test
