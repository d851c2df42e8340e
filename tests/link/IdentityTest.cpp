/*
 * Checks how the link identifies a board and its faults: type names and family codes from tables,
 * the firmware revision and fault code read over the wire, and fault descriptions looked up in a
 * text file. Reads return plain numbers, so a failure can look like a value; LastResult and
 * CommError tell them apart. Once CommError is set, both reads return without sending, and a test
 * that wants traffic again has to keep it clear.
 */
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/FaultTexts.h"
#include "link/FieldReader.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

// Builds on the fixture's temporary folder, in which no fault file exists until a test writes one.
class IdentityTest : public LinkFixture {
protected:
    void WriteFaultFile(const QByteArray& text) {
        // The folder's case differs from the one the link asks for, as on the system the
        // files come from.
        WriteFile(dir.path() + QStringLiteral("/Support/FaultErrCodes.txt"), text);
    }
};

// The codes are character codes: 70 is 'F', and an unlisted code is named by its character, as in
// "F Is Not Defined." A code without a family gives an empty string instead.
TEST_F(IdentityTest, BoardNamesAndFamilies) {
    const std::vector<std::pair<int, const char*>> names = {
        {49, "P6130"},      {57, "Not Defined"},       {62, "R2850(PLS)"},       {68, "R2600(PLC)"},
        {69, "R2600(PLS)"}, {70, "F Is Not Defined."}, {48, "0 Is Not Defined."}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(BoardTypeName(code), QLatin1String(name)) << code;
    const std::vector<std::pair<int, const char*>> families = {{50, "1"}, {49, "1"}, {51, "?"},
                                                               {55, ""},  {58, "@"}, {65, "E"},
                                                               {66, ""},  {68, "G"}, {70, ""}};
    for (const auto& [code, family] : families)
        EXPECT_EQ(BoardFamilyCode(code), QLatin1String(family)) << code;
}

TEST_F(IdentityTest, FirmwareRevisionReadsTheBoardOnlyWhileOnline) {
    // -1 lies outside the range of a byte, so it cannot be mistaken for a revision.
    EXPECT_EQ(link.FirmwareRev(), -1); // offline: no traffic
    Open();
    board.Poke(board::kFirmwareRevAddress, 42);
    EXPECT_EQ(link.FirmwareRev(), 42);
    // Attention, read mode 1, then the address 0x1FDF with its high byte first.
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 1, 0x1F, 0xDF}));
    link.CommError = true;
    board.ClearTraffic();
    EXPECT_EQ(link.FirmwareRev(), -1);
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

// Differs from the firmware read in two ways: it works while offline, and with a communication
// error it gives 0, not -1.
TEST_F(IdentityTest, FaultCodeAndFailedReads) {
    Open();
    board.Poke(board::kFaultCodeAddress, 0x5C);
    EXPECT_EQ(link.FaultCode(), 0x5C);
    link.OnlineMode = false; // the fault code does not look at the mode
    EXPECT_EQ(link.FaultCode(), 0x5C);
    link.OnlineMode = true;
    board.Faults().silent = true; // the communication prompt is answered Cancel
    EXPECT_EQ(link.FaultCode(), 0);
    EXPECT_TRUE(link.CommError);
    // Cleared so that the check below sees the second call alone, which must not send.
    board.ClearTraffic();
    EXPECT_EQ(link.FaultCode(), 0);
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

// A failed read gives 0 like a value; the link's result says which it was, whatever the
// operation before it left there.
TEST_F(IdentityTest, AWrongEchoIsToldApartFromAZeroValue) {
    Open();
    // Attention and the mode are bytes 1 and 2, which makes the high address the third.
    board.Faults().wrongEchoAt = board.BytesReceived() + 3; // the firmware byte's high address
    EXPECT_EQ(link.FirmwareRev(), 0);
    EXPECT_EQ(link.LastResult(), LinkResult::EchoMismatch);
    EXPECT_EQ(link.FaultCode(), 0);
    EXPECT_EQ(link.LastResult(), LinkResult::Ok);
    // The read before left the board in read mode, so no attention or mode byte is sent and the
    // high address is the first byte.
    board.Faults().wrongEchoAt = board.BytesReceived() + 1; // in read mode now
    EXPECT_EQ(link.FaultCode(), 0);
    EXPECT_EQ(link.LastResult(), LinkResult::EchoMismatch);
    // Gives a value and not -1, so the wrong echo did not set CommError and the next read recovers
    // by itself.
    EXPECT_EQ(link.FirmwareRev(), 23);
    EXPECT_EQ(link.LastResult(), LinkResult::Ok);
    link.CommError = true;
    EXPECT_EQ(link.FirmwareRev(), -1);
    EXPECT_EQ(link.LastResult(), LinkResult::CommFailure);
}

// The code is turned into hex of at least two digits and compared without regard to case: 5 is
// "05", and 300 is "12C", which finds "12c". -1 becomes FFFF. 255 is "FF", which does not match
// "FFFF" and so gets an empty description.
TEST_F(IdentityTest, FaultDescriptionLooksUpTheKey) {
    WriteFaultFile("05 , \"Watchdog, reset\"\r\n0a,\"Stack overflow\"\r\n0A,\"Second 0A\"\r\n"
                   "12c,\"Wide code\"\r\nFFFF,\"Minus one\"\r\n");
    const std::vector<std::pair<int, const char*>> cases = {
        {5, "Fault Code (05H): Watchdog, reset"},
        {10, "Fault Code (0AH): Stack overflow"}, // the first record of a code wins
        {300, "Fault Code (12CH): Wide code"},
        {-1, "Fault Code (FFFFH): Minus one"},
        {255, "Fault Code (FFH): "}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(FaultDescription(link.ProgramDir(), link.UserPrompts(), code),
                  QLatin1String(text))
            << code;
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(IdentityTest, FaultDescriptionWithoutOrWithBrokenFile) {
    // Has to come before the first WriteFaultFile, while the file is still absent. A missing file
    // is named in the text, but an empty or cut-off one just leaves the description blank.
    EXPECT_EQ(FaultDescription(link.ProgramDir(), link.UserPrompts(), 5),
              QStringLiteral("Fault Code (05H): --- Fault File Not Found ---"));
    WriteFaultFile("");
    EXPECT_EQ(FaultDescription(link.ProgramDir(), link.UserPrompts(), 5),
              QStringLiteral("Fault Code (05H): "));
    WriteFaultFile("05"); // a last record without its description
    EXPECT_EQ(FaultDescription(link.ProgramDir(), link.UserPrompts(), 5),
              QStringLiteral("Fault Code (05H): "));
    EXPECT_TRUE(prompts.Messages().empty());
}

// Guards the files in the source tree themselves, reading them as pairs of code and description.
TEST_F(IdentityTest, ShippedDescriptionFilesAreWellFormed) {
    for (const char* name : {"FaultErrCodes.txt", "CommErrCodes.txt"}) {
        const QByteArray text =
            ReadFile(QStringLiteral(QUARVELTA_SOURCE_DIR "/Support/") + QLatin1String(name));
        ASSERT_FALSE(text.isEmpty()) << name;
        FieldReader r(text);
        int records = 0;
        while (const auto code = r.Next()) {
            const auto description = r.Next();
            // An odd number of fields fails here. An unquoted comma inside a description would
            // shift the pairs, and the check of the next code would find it.
            ASSERT_TRUE(description.has_value()) << name;
            bool hex = false;
            code->toInt(&hex, 16);
            // toInt in base 16 also accepts lower case and a "0x" prefix, so length and case are
            // checked separately.
            EXPECT_TRUE(hex && code->size() == 2 && *code == code->toUpper()) << code->constData();
            EXPECT_FALSE(description->isEmpty());
            ++records;
        }
        EXPECT_GT(records, 10) << name;
    }
    WriteFile(dir.path() + QStringLiteral("/Support/FaultErrCodes.txt"),
              ReadFile(QStringLiteral(QUARVELTA_SOURCE_DIR "/Support/FaultErrCodes.txt")));
    EXPECT_TRUE(FaultDescription(link.ProgramDir(), link.UserPrompts(), 0x42)
                    .startsWith(QStringLiteral("Fault Code (42H): ")));
    // The prefix "Fault Code (42H): " takes 18 characters, so more than 20 means that a
    // description of at least 3 was found.
    EXPECT_GT(FaultDescription(link.ProgramDir(), link.UserPrompts(), 0x42).size(), 20);
}

} // namespace
} // namespace quarvelta::test
