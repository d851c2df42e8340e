// The program and board commands of quarvelta-cli, against the simulator in-process and on a
// pseudo-terminal.
#include "E2eSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace quarvelta::test {
namespace {

// Sets up small program file sets in a temporary folder, runs the command line on them and judges
// it by exit status, output streams and the files left behind. The .kdx is the file named on the
// command line; the .rev and .hex of the same base name are found or made beside it. Tool brings
// in srec_cat as an independent reader and writer of the HEX format, so an error shared by
// download and upload cannot cancel itself out. The tests share no state: googletest makes a fresh
// fixture, and with it a fresh folder, for each.
class e2eProgram : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    // The file is closed, and so flushed, on return, which lets a program started next see the
    // whole content. A failed open ends just this helper, not the test that called it.
    void Write(const QString& name, const QByteArray& content) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A file that cannot be opened reads as empty, so a missing result shows up as a mismatch
    // against the expected bytes.
    QByteArray Read(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Yields the exit code, or -1 when the program does not start, crashes or runs past 60
    // seconds, so comparing with 0 covers those cases too.
    int Tool(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode()
                                                                                  : -1;
    }

    QTemporaryDir dir;
};

// A srec_cat image goes into the board over the pseudo-terminal and comes back out unchanged.
TEST_F(e2eProgram, DownloadThenUploadOverAPseudoTerminal) {
    QByteArray image(0x2000, '\0');
    // The fixed seed gives the same image in each run, which keeps a failure repeatable.
    QRandomGenerator g(21);
    for (char& c : image)
        c = char(g.bounded(256));
    Write(QStringLiteral("image.bin"), image);
    // The offset moves the image, so its HEX addresses run from 0x2000 to 0x3FFF.
    ASSERT_EQ(Tool(QStringLiteral("srec_cat"),
                   {Path(QStringLiteral("image.bin")), QStringLiteral("-binary"),
                    QStringLiteral("-offset"), QStringLiteral("0x2000"), QStringLiteral("-o"),
                    Path(QStringLiteral("P1.hex")), QStringLiteral("-intel")}),
              0);
    Write(QStringLiteral("P1.kdx"), "4,program\r\n");
    Write(QStringLiteral("P1.rev"), "PUMP7<0:\r\n");
    // P2 starts with its .kdx alone; the upload has to make P2.rev and P2.hex itself.
    Write(QStringLiteral("P2.kdx"), "4,program\r\n");
    const QString dump = Path(QStringLiteral("memory.bin"));
    BoardSim sim(
        {QStringLiteral("--board-type"), QStringLiteral("4"), QStringLiteral("--dump"), dump});
    ASSERT_FALSE(sim.Device().isEmpty());
    const QStringList dev = {QStringLiteral("--device"), sim.Device(), QStringLiteral("--yes")};

    const CliResult down = RunCli(dir.path(), dev + QStringList{QStringLiteral("program-download"),
                                                                Path(QStringLiteral("P1.kdx"))});
    EXPECT_EQ(down.status, 0) << down.err.toStdString();
    EXPECT_TRUE(down.err.contains(QStringLiteral("Program Download Complete!")));
    // The image is 0x2000 = 8192 bytes, so 256 records carry 32 bytes each; the upload below
    // writes the same bytes 16 to a record, hence 512.
    EXPECT_EQ(down.out, QStringLiteral("downloaded 256 records\n"));
    const CliResult up = RunCli(dir.path(), dev + QStringList{QStringLiteral("program-upload"),
                                                              Path(QStringLiteral("P2.kdx"))});
    EXPECT_EQ(up.status, 0) << up.err.toStdString();
    EXPECT_EQ(up.out, QStringLiteral("uploaded 512 records\n"));
    // PUMP comes back filled with NULs to eight bytes: 4 + 4 + 6 = 14. The length is given because
    // the first NUL would otherwise end the array, and the literal is split because \0 followed by
    // 7 would be read as the one octal escape \07.
    EXPECT_EQ(Read(QStringLiteral("P2.rev")), QByteArray("PUMP\0\0\0\0"
                                                         "7<0:\r\n",
                                                         14));
    // The negative offset takes the image back to address 0; without it the binary would start
    // with 0x2000 bytes of filler and not match.
    ASSERT_EQ(Tool(QStringLiteral("srec_cat"),
                   {Path(QStringLiteral("P2.hex")), QStringLiteral("-intel"),
                    QStringLiteral("-offset"), QStringLiteral("-0x2000"), QStringLiteral("-o"),
                    Path(QStringLiteral("back.bin")), QStringLiteral("-binary")}),
              0);
    EXPECT_EQ(Read(QStringLiteral("back.bin")), image);
    EXPECT_EQ(sim.Stop(), 0);
    // The dump is read after Stop, when the simulator is done with it. It shows the download by
    // itself, without relying on the upload.
    EXPECT_EQ(Read(QStringLiteral("memory.bin")).mid(0x2000, 0x2000), image);
}

TEST_F(e2eProgram, BoardCommandAndARefusedHexFile) {
    const CliResult board =
        RunCli(dir.path(), {QStringLiteral("--simulate"), QStringLiteral("board")});
    EXPECT_EQ(board.status, 0) << board.err.toStdString();
    EXPECT_TRUE(board.out.contains(QStringLiteral("Firmware revision: 23\n")));
    EXPECT_TRUE(board.out.contains(QStringLiteral("Fault Code (00H): ")));
    EXPECT_TRUE(board.out.contains(QStringLiteral("Program ident:     QVDEMO\n")));

    Write(QStringLiteral("P.kdx"), "D\r\n");
    Write(QStringLiteral("P.rev"), "ABCD1<0:\r\n");
    // The bytes 02 40 00 00 12 34 add up to 88 in hex, whose two's complement is 78; the record
    // carries 9A.
    Write(QStringLiteral("P.hex"), ":0240000012349A\r\n:00000001FF\r\n"); // wrong record checksum
    // With --yes given, the failure cannot come from a missing confirmation.
    const CliResult r =
        RunCli(dir.path(), {QStringLiteral("--simulate"), QStringLiteral("--yes"),
                            QStringLiteral("program-download"), Path(QStringLiteral("P.kdx"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Currently Selected Program is Invalid.")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("line 1: record checksum should be 78")))
        << r.err.toStdString();
    // The fault is in the HEX file, and that is the file named.
    EXPECT_TRUE(r.err.contains(QStringLiteral("HEX file ") + Path(QStringLiteral("P.hex")) +
                               QStringLiteral(": line 1")))
        << r.err.toStdString();
}

// Transfers that end without a message of the link's still say why on stderr.
TEST_F(e2eProgram, QuietEndsAreExplained) {
    Write(QStringLiteral("Empty.kdx"), "");
    const CliResult empty =
        RunCli(dir.path(), {QStringLiteral("--simulate"), QStringLiteral("--yes"),
                            QStringLiteral("program-upload"), Path(QStringLiteral("Empty.kdx"))});
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(empty.err.contains(Path(QStringLiteral("Empty.kdx")) +
                                   QStringLiteral(" is empty: it names no board type")))
        << empty.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Empty.rev"))));

    // The fourth byte is the high address byte of the first identity read: its echo is wrong,
    // which the link reports to nobody.
    Write(QStringLiteral("D.kdx"), "D\r\n");
    BoardSim sim({QStringLiteral("--wrong-echo-at"), QStringLiteral("4")});
    ASSERT_FALSE(sim.Device().isEmpty());
    const CliResult ident =
        RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("--yes"),
                            QStringLiteral("program-upload"), Path(QStringLiteral("D.kdx"))});
    EXPECT_EQ(ident.status, 1);
    EXPECT_TRUE(
        ident.err.contains(QStringLiteral("the program identity could not be read from the board")))
        << ident.err.toStdString();
    // This has to come before the test writes a D.rev of its own below, which would make the check
    // fail.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("D.rev"))));

    Write(QStringLiteral("D.rev"), "ABC1<0:\r\n");
    Write(QStringLiteral("D.hex"), ":00000001FF\r\n");
    // Leaving out --yes is the point of this run: the same command with it would have its
    // confirmation.
    const CliResult unconfirmed =
        RunCli(dir.path(), {QStringLiteral("--simulate"), QStringLiteral("program-download"),
                            Path(QStringLiteral("D.kdx"))});
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_TRUE(unconfirmed.err.contains(QStringLiteral("the download was not confirmed")))
        << unconfirmed.err.toStdString();
}

TEST_F(e2eProgram, PlsCommands) {
    const QStringList pls = {QStringLiteral("--simulate"), QStringLiteral("--board-type"),
                             QStringLiteral("E"), QStringLiteral("pls")};
    const CliResult scale = RunCli(dir.path(), pls + QStringList{QStringLiteral("scale")});
    EXPECT_EQ(scale.status, 0) << scale.err.toStdString();
    EXPECT_EQ(scale.out, QStringLiteral("360\n"));
    const CliResult pulse =
        RunCli(dir.path(),
               pls + QStringList{QStringLiteral("pulse"), QStringLiteral("1"), QStringLiteral("10"),
                                 QStringLiteral("20"), QStringLiteral("5")});
    EXPECT_EQ(pulse.status, 0) << pulse.err.toStdString();
    // Differs from the accepted pulse in one argument, 25 for 20. A refused value ends with status
    // 1, while the usage error below ends with 2.
    const CliResult refused =
        RunCli(dir.path(),
               pls + QStringList{QStringLiteral("pulse"), QStringLiteral("1"), QStringLiteral("10"),
                                 QStringLiteral("25"), QStringLiteral("5")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Must be a Multiple of 360.")));
    EXPECT_EQ(
        RunCli(dir.path(), pls + QStringList{QStringLiteral("pulse"), QStringLiteral("-1")}).status,
        2);
}

} // namespace
} // namespace quarvelta::test
