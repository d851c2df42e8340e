/*
 * Runs uploads from the simulated board behind LinkFixture and checks the .hex, .rev and .lcf
 * files they leave beside the .kdx file. A test writes the .kdx, whose first character selects the
 * board type, pokes board memory, opens the link and calls Upload(). Successful uploads are
 * compared byte for byte or read back through srec_cat, objcopy, ParseIntelHex or the download
 * check. Refused or failed ones are run over an old file set, which must come through unchanged.
 */
#include "link/BoardConstants.h"
#include "link/IntelHex.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

class UploadTest : public LinkFixture {
protected:
    // All files of the set share one base name in the /up folder; WriteFile creates that folder on
    // first use.
    QString Path(const char* ext) const {
        return dir.path() + QStringLiteral("/up/PROG2.") + QLatin1String(ext);
    }
    void WriteKdx(char boardChar) { WriteFile(Path("kdx"), QByteArray(1, boardChar) + ",X\r\n"); }
    // The ident field is 8 bytes: a shorter ident is filled with zeros, so no earlier byte shows
    // through, and a longer one is cut.
    void PokeIdent(const QByteArray& ident, uint8_t checksum, uint8_t revision) {
        for (int i = 0; i < 8; ++i)
            board.Poke(board::kIdentAddress + i, i < ident.size() ? uint8_t(ident[i]) : 0);
        board.Poke(board::kIdentChecksumAddress, checksum);
        board.Poke(board::kIdentRevisionAddress, revision);
    }
    // The order matters: UploadProgram does nothing unless upload mode is on, and the mode is off
    // again after an upload, so it is set for each run.
    void Upload() {
        link.UploadFile(Path("kdx"));
        link.InUploadMode(true);
        link.UploadProgram();
    }
    // An earlier file set that a failed upload must leave as it was.
    void WriteOldSet() {
        WriteFile(Path("rev"), "OLD1<0:\r\n");
        // One data byte 01 at address 0 and the end record. The record's checksum holds:
        // 01+00+00+00+01 is 02, and its two's complement is FE.
        WriteFile(Path("hex"), ":0100000001FE\r\n:00000001FF\r\n");
    }
    void ExpectOldSet() {
        EXPECT_EQ(ReadFile(Path("rev")), QByteArray("OLD1<0:\r\n"));
        EXPECT_EQ(ReadFile(Path("hex")), QByteArray(":0100000001FE\r\n:00000001FF\r\n"));
        // The old set has no .lcf, so one found here would have come from the failed upload.
        EXPECT_FALSE(QFile::exists(Path("lcf")));
    }
};

TEST_F(UploadTest, BoardTypeDGivesAHexFileTheStandardToolsRead) {
    WriteKdx('D');
    const QByteArray image = RandomBytes(0x8000, 9);
    std::copy(image.begin(), image.end(), reinterpret_cast<char*>(&board.Memory()[0x4000]));
    PokeIdent("ABCD", 28, 10);
    Open();
    QStringList addresses;
    // The hook runs once per 16-byte record, so 0x8000 bytes give 2048 addresses, from 4000H to
    // BFF0H.
    link.SetPumpEvents([&] { addresses << link.CurrentProgramAdd(); });
    Upload();

    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Upload Complete!"));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Upload"));
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_FALSE(link.InUploadMode());
    EXPECT_TRUE(link.TransferComplete());
    ASSERT_EQ(addresses.size(), 2048);
    EXPECT_EQ(addresses.front(), QStringLiteral("4000H"));
    EXPECT_EQ(addresses.back(), QStringLiteral("BFF0H"));

    const QByteArray hex = ReadFile(Path("hex"));
    const QList<QByteArray> lines = hex.split('\n');
    ASSERT_EQ(lines.size(), 2050); // 2048 records, the end record, nothing after the last CRLF
    EXPECT_TRUE(lines[0].startsWith(":10400000"));
    EXPECT_TRUE(lines[2047].startsWith(":10BFF000"));
    // Splitting at the line feed leaves the carriage return on each line.
    EXPECT_EQ(lines[2048], QByteArray(":00000001FF\r"));
    EXPECT_TRUE(lines[2049].isEmpty());
    // SrecCatBytes shifts the data down by 0x4000; otherwise the binary would start with a gap of
    // that size. objcopy below needs no shift, as its binary output starts at the lowest address
    // loaded.
    EXPECT_EQ(SrecCatBytes(Path("hex"), 0x4000, dir.path() + QStringLiteral("/srec.bin")), image);
    ASSERT_EQ(
        RunTool(QStringLiteral("objcopy"),
                {QStringLiteral("-I"), QStringLiteral("ihex"), QStringLiteral("-O"),
                 QStringLiteral("binary"), Path("hex"), dir.path() + QStringLiteral("/o.bin")}),
        0);
    EXPECT_EQ(ReadFile(dir.path() + QStringLiteral("/o.bin")), image);
    // Checksum and revision are written as two characters each, '0' plus a hex digit's value: 28
    // is 1CH, giving "1<", and 10 is 0AH, giving "0:". The length 14 is passed because the ident
    // holds zero bytes, and the literal is split so that the last \0 and the 1 are not read as the
    // single octal escape \01.
    EXPECT_EQ(ReadFile(Path("rev")), QByteArray("ABCD\0\0\0\0"
                                                "1<0:\r\n",
                                                14));
    EXPECT_FALSE(QFile::exists(Path("lcf")));
}

TEST_F(UploadTest, ConfigurationBoardSetRoundTripsThroughTheDownloadChecks) {
    WriteKdx(':');
    board.Poke(board::kConfigAddress, 5);     // B8188 -> character 40 is 1
    board.Poke(board::kConfigAddress + 1, 1); // B8189 -> character 39
    board.Poke(board::kConfigAddress + 2, 5); // B8190 -> character 36 is 2
    Open();
    Upload();
    EXPECT_TRUE(link.TransferComplete());
    const QByteArray lcf = ReadFile(Path("lcf"));
    // Counting from 1 at the '@', the 34 zeros are characters 2 to 35, so "200" starts at 36 and
    // "11" fills 39 and 40.
    EXPECT_EQ(lcf, "@" + QByteArray(34, '0') + "200" + "11" + "000%\r\n");
    EXPECT_EQ(lcf.size(), 46);
    const HexImage hex = ParseIntelHex(ReadFile(Path("hex")));
    ASSERT_TRUE(hex.valid);
    EXPECT_EQ(hex.records.size(), 0x6000u / 16);
    EXPECT_EQ(hex.records.front().address, 0x2000);
    // Drops the upload's own message, so the empty list below speaks for the download check alone.
    prompts.Clear();
    link.DownloadFile(Path("kdx"));
    EXPECT_TRUE(link.ValidProgram());
    EXPECT_EQ(link.ProgramIdentOnDisk(), QStringLiteral("QVDEMO") + QString(2, QChar(0)));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(UploadTest, PlsBoardGivesOnlyTheEndRecord) {
    WriteKdx('7');
    Open();
    Upload();
    EXPECT_TRUE(link.TransferComplete());
    EXPECT_EQ(ReadFile(Path("hex")), QByteArray(":00000001FF\r\n"));
}

// Board type 2's area ends at FFFF, but the board takes a high address byte of 0xFF as
// attention: FF00..FFFF cannot be read over the link. The upload says so before it reads
// anything, and makes no file set that would later load a program without its top page.
TEST_F(UploadTest, UnreadableTopPageIsRefusedBeforeAnythingIsRead) {
    WriteKdx('2');
    WriteOldSet();
    Open();
    // Taken after Open(), so that bytes sent while opening the link do not count against the
    // upload.
    const int64_t received = board.BytesReceived();
    Upload();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("The program of a P6132 board cannot be uploaded: its addresses "
                             "FF00H to FFFFH cannot be read over the link, since a high address "
                             "byte of FFH is the board's attention byte.\r\n\r\nNothing was read "
                             "and no file was written."));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Upload"));
    EXPECT_EQ(board.BytesReceived(), received);
    EXPECT_EQ(link.TransferRecordsDone(), 0);
    EXPECT_FALSE(link.TransferComplete());
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_FALSE(link.InUploadMode());
    ExpectOldSet();
    // The .kdx, .rev and .hex files only.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/up")).entryList(QDir::Files).size(), 3);
}

TEST_F(UploadTest, LineLostWhileReadingLeavesTheOldSet) {
    WriteKdx(':');
    WriteOldSet();
    Open();
    int records = 0;
    link.SetPumpEvents([&] {
        // Equality drops the line just once, with 100 of the 1536 records under way.
        if (++records == 100)
            port.DropLine();
    });
    Upload();
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Program Upload Not Complete!\r\n\r\nHEX file not created."));
    EXPECT_FALSE(link.OnlineMode);
    ExpectOldSet();
}

TEST_F(UploadTest, RefusalsBeforeReading) {
    WriteKdx('D');
    WriteOldSet();
    link.UploadFile(Path("kdx"));
    link.UploadProgram(); // InUploadMode not set: nothing at all
    EXPECT_TRUE(prompts.Messages().empty());
    link.InUploadMode(true);
    link.UploadProgram(); // offline
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program is Currently OFFLINE.\r\n\r\nSwitch to "
                                                  "ONLINE MODE to Continue."));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Upload"));
    EXPECT_FALSE(link.InUploadMode());
    ExpectOldSet();
}

TEST_F(UploadTest, SilentBoardOrUnusableProgramFileWritesNothing) {
    WriteOldSet();
    Open();
    // No prompt comes from this case, which is why the count of one after the next upload needs no
    // Clear() first.
    WriteFile(Path("kdx"), ""); // empty program file: no board type, no files
    Upload();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_FALSE(link.InUploadMode());
    ExpectOldSet();

    QFile::remove(Path("kdx"));
    Upload();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("RSComm-Upload Program"));
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Error Number = 53\r\n\r\n")));
    ExpectOldSet();

    WriteKdx('D');
    prompts.Clear();
    // Set last, because the fault stays on for the uploads that follow.
    board.Faults().silent = true;
    Upload();
    for (const auto& m : prompts.Messages())
        EXPECT_EQ(m.title, QStringLiteral("WARNING - Communication Error!"));
    EXPECT_FALSE(link.InUploadMode());
    EXPECT_FALSE(link.ReadingIdent());
    ExpectOldSet();
}

} // namespace
} // namespace quarvelta::test
