// quarvelta-cli takes the addresses and values it is given exactly as the manual writes them,
// or refuses the call before anything goes to the board: a mistyped text never becomes a write
// to a byte nobody named.
#include "E2eSupport.h"

#include "boardsim/BoardModel.h"
#include "data/DataSet.h"
#include "data/SetupFile.h"

#include <QFile>

namespace quarvelta::test {
namespace {

// Runs the tool against a simulated board with badly and well written arguments, and checks what
// reached the board as well as what the tool said. For refused texts the evidence is threefold:
// exit code 2 with the usage line, no received bytes in the simulator's log, and, for the general
// commands, unchanged memory in its dump. Accepted forms are checked from the other side, by
// reading the values back and then looking at single bytes of the dump. A simulator has to be
// stopped before its dump is read.
class ExactArgumentsCli : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    QByteArray Bytes(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

// Each text below was once taken: 690, "", X31, Q690 and F-1 wrote B32, B69O wrote B69, "B 690",
// full-width digits and B-5 wrote B0, W-1 wrote W0, "1,5" and "1.5" wrote 15, "" wrote 0,
// "1 2" wrote 12. Now each is a usage error, and the board hears nothing of it.
TEST_F(ExactArgumentsCli, RefusedTextsAreUsageErrorsAndNothingReachesTheBoard) {
    // The file is valid, so the download and upload rows can fail only because of their label
    // range.
    ASSERT_TRUE(WriteSetupFile(Path(QStringLiteral("F.sdt")), DefaultDataSet(VersionKey())));
    const QByteArray file = Bytes(QStringLiteral("F.sdt"));
    const QString dump = Path(QStringLiteral("memory.bin"));
    // One simulator serves the whole table, since no row is supposed to send it anything. Its log
    // shows traffic and its dump shows the final memory.
    BoardSim sim({QStringLiteral("--log"), QStringLiteral("--dump"), dump});
    ASSERT_FALSE(sim.Device().isEmpty());
    // These are the full-width forms of 6, 9 and 0. Unicode classes them as digits, so a check
    // that asks only whether a character is a digit would let them through.
    const QString fullWidth = QStringLiteral("B\uFF16\uFF19\uFF10");
    const QString w = QStringLiteral("write");
    const QString b690 = QStringLiteral("B690");
    // The numeric rows sit just past a limit: 256 for a byte, 65536 for a word, 655360000 for a D
    // address and 2 for a bit. B100.8 names a ninth bit where a byte has bits 0 to 7, and W65535
    // is well formed but would need a byte at 65536.
    const struct {
        QStringList args;
        QString message; // what stderr says besides the usage line
    } cases[] = {
        {{w, QStringLiteral("690"), QStringLiteral("5")}, QStringLiteral("Invalid Address: 690")},
        {{w, QString(), QStringLiteral("5")}, QStringLiteral("Invalid Address: \n")},
        {{w, QStringLiteral("X31"), QStringLiteral("5")}, QStringLiteral("Invalid Address: X31")},
        {{w, QStringLiteral("Q690"), QStringLiteral("5")}, QStringLiteral("Invalid Address")},
        {{w, QStringLiteral("F-1"), QStringLiteral("1")}, QStringLiteral("Invalid Address")},
        {{w, QStringLiteral("B69O"), QStringLiteral("5")}, QStringLiteral("Invalid Address")},
        {{w, QStringLiteral("B 690"), QStringLiteral("5")}, QStringLiteral("Invalid Address")},
        {{w, fullWidth, QStringLiteral("5")}, QStringLiteral("Invalid Address")},
        {{w, QStringLiteral("B-5"), QStringLiteral("5")}, QStringLiteral("Invalid Address")},
        {{w, QStringLiteral("W-1"), QStringLiteral("5")}, QStringLiteral("Invalid Address")},
        {{w, QStringLiteral("W65535"), QStringLiteral("5")},
         QStringLiteral("Address Out of Range (0-65,535): W65535")},
        {{w, b690, QStringLiteral("1,5")}, QStringLiteral("\"1,5\" is not a whole number")},
        {{w, b690, QStringLiteral("1.5")}, QStringLiteral("\"1.5\" is not a whole number")},
        {{w, b690, QString()}, QStringLiteral("\"\" is not a whole number")},
        {{w, b690, QStringLiteral("1 2")}, QStringLiteral("\"1 2\" is not a whole number")},
        {{w, b690, QStringLiteral("45 %")}, QStringLiteral("is not a whole number")},
        {{w, b690, QStringLiteral("\uFF11\uFF12")}, QStringLiteral("Only Numerical Data Allowed.")},
        {{w, b690, QStringLiteral("-5")}, QStringLiteral("Only Numerical Data Allowed.")},
        {{w, b690, QStringLiteral("256")}, QStringLiteral("Entry out of Range (0-255).")},
        {{w, QStringLiteral("W690"), QStringLiteral("65536")},
         QStringLiteral("Entry out of Range (0-65,535).")},
        {{w, QStringLiteral("D940"), QStringLiteral("655360000")},
         QStringLiteral("Entry out of Range (0-655,359,999).")},
        {{w, QStringLiteral("B100.3"), QStringLiteral("2")}, QStringLiteral("Enter 0 or 1 Only.")},
        {{w, QStringLiteral("B100.8"), QStringLiteral("1")}, QStringLiteral("Invalid Address")},
        {{w, QStringLiteral("X100.3"), QStringLiteral("1")}, QStringLiteral("Invalid Address")},
        {{QStringLiteral("read"), QStringLiteral("B690"), QStringLiteral("X31")},
         QStringLiteral("Invalid Address: X31")},
        {{QStringLiteral("read"), QStringLiteral("690")}, QStringLiteral("Invalid Address: 690")},
        {{QStringLiteral("download"), QStringLiteral("labels:1.5-3"),
          Path(QStringLiteral("F.sdt"))},
         QStringLiteral("a label range is FROM-TO with two whole numbers from 0 to 99")},
        {{QStringLiteral("download"), QStringLiteral("labels:90-100"),
          Path(QStringLiteral("F.sdt"))},
         QStringLiteral("a label range is FROM-TO")},
        {{QStringLiteral("download"), QStringLiteral("labels:-5"), Path(QStringLiteral("F.sdt"))},
         QStringLiteral("a label range is FROM-TO")},
        {{QStringLiteral("upload"), QStringLiteral("labels: 5"), Path(QStringLiteral("F.sdt"))},
         QStringLiteral("a label range is FROM-TO")},
    };
    for (const auto& c : cases) {
        // The separator makes empty arguments and stray spaces visible in a failure message.
        SCOPED_TRACE(c.args.join(u'|').toStdString());
        // With --yes and a working device in place, neither the question before a download nor an
        // absent board can be the reason for a failure.
        const CliResult r =
            RunCli(dir.path(),
                   QStringList{QStringLiteral("--yes"), QStringLiteral("--device"), sim.Device()} +
                       c.args);
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        // In the row with an empty address the expected text ends in a newline right after the
        // colon and space, which pins down that the quoted address is empty.
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // The first argument is the command's name, so the usage line has to be the one for that
        // command and not a general one.
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: quarvelta-cli ") + c.args.front()))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // LogSoFar waits briefly and takes what it returns out of the pipe, so each pass sees only
        // new traffic and a failure is tied to the row that caused it.
        EXPECT_TRUE(ReceivedHex(sim.LogSoFar()).isEmpty()) << "the board was spoken to";
    }
    // One row names this file as the target of an upload, so it must be refused before the file is
    // rewritten.
    EXPECT_EQ(Bytes(QStringLiteral("F.sdt")), file);
    EXPECT_EQ(sim.Stop(), 0);
    // After the simulator has ended, this picks up bytes that arrived too late for the short wait
    // in the loop.
    EXPECT_TRUE(ReceivedHex(sim.Log()).isEmpty());
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An untouched model gives the expected contents, so the test does not depend on the board's
    // memory starting out as zeros.
    BoardModel fresh('D');
    // The arrays are compared inside EXPECT_TRUE because EXPECT_EQ would print both memories in
    // full on a failure.
    EXPECT_TRUE(f.readAll() == QByteArray(reinterpret_cast<const char*>(fresh.Memory().data()),
                                          qsizetype(fresh.Memory().size())))
        << "the board's memory changed";
}

// The numbers of the PLS commands are whole numbers in digits as well.
TEST_F(ExactArgumentsCli, PlsNumbersAreWholeNumbersInDigits) {
    // These commands are tried on a type E board, and the accepted call at the end shows that it
    // does support them.
    BoardSim sim({QStringLiteral("--board-type"), QStringLiteral("E"), QStringLiteral("--log")});
    ASSERT_FALSE(sim.Device().isEmpty());
    const QString pls = QStringLiteral("pls");
    // A lenient number parser could skip the leading space or accept the plus sign, yet both must
    // be refused. 256 is written correctly but is too large, and that too counts as a usage error.
    const QStringList cases[] = {
        {pls, QStringLiteral("set-offset"), QStringLiteral("1.5")},
        {pls, QStringLiteral("set-offset"), QStringLiteral(" 5")},
        {pls, QStringLiteral("set-offset"), QStringLiteral("+5")},
        {pls, QStringLiteral("clear"), QStringLiteral("256")},
        {pls, QStringLiteral("single"), QStringLiteral("3"), QStringLiteral("1,0"),
         QStringLiteral("200")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u'|').toStdString());
        const CliResult r =
            RunCli(dir.path(), QStringList{QStringLiteral("--device"), sim.Device()} + args);
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: quarvelta-cli pls")))
            << r.err.toStdString();
        EXPECT_TRUE(ReceivedHex(sim.LogSoFar()).isEmpty()) << "the board was spoken to";
    }
    // The same subcommand with a plain 5 succeeds on the same simulator, so the refusals above
    // were caused by the texts and not by the board or the connection.
    const CliResult r = RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(), pls,
                                            QStringLiteral("set-offset"), QStringLiteral("5")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

// Every written form still reaches the byte it names, in either case.
TEST_F(ExactArgumentsCli, TheWrittenFormsWriteWhatTheyName) {
    const QString dump = Path(QStringLiteral("memory.bin"));
    BoardSim sim({QStringLiteral("--dump"), dump});
    ASSERT_FALSE(sim.Device().isEmpty());
    // The rows mix upper and lower case, decimal and hexadecimal addresses, and leading zeros in
    // both columns. 1F40H is 1 x 4096 + 15 x 256 + 4 x 16 = 8000.
    const struct {
        const char* address;
        const char* value;
    } writes[] = {{"B690", "200"}, {"w700", "4321"},    {"D940", "655359999"},
                  {"B100.3", "1"}, {"f123", "1"},       {"1F40H", "7"},
                  {"b0300", "9"},  {"W702", "0065535"}, {"B101.0", "1"}};
    for (const auto& c : writes) {
        SCOPED_TRACE(c.address);
        const CliResult r =
            RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("write"),
                                QLatin1String(c.address), QLatin1String(c.value)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    }
    // Several addresses are read in one call and answered one per line in the order given. Some
    // are spelled differently from the write: w700 is read as W700, b0300 as B300, and bit B101.0
    // as the whole byte B101, which is then 1.
    const CliResult r = RunCli(
        dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("read"),
                     QStringLiteral("B690"), QStringLiteral("W700"), QStringLiteral("d940"),
                     QStringLiteral("B100.3"), QStringLiteral("F123"), QStringLiteral("1f40h"),
                     QStringLiteral("B300"), QStringLiteral("W702"), QStringLiteral("B101")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("200\n4321\n655359999\n1\n1\n7\n9\n65535\n1\n"));
    // The simulator must end cleanly before its dump file is opened.
    EXPECT_EQ(sim.Stop(), 0);
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray memory = f.readAll();
    // A short dump ends the test here, before the indexing below could run past its end.
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(uint8_t(memory[690]), 200);
    // Setting bit 3 alone gives 1 << 3 = 8, so the other bits of byte 100 must have stayed clear.
    EXPECT_EQ(uint8_t(memory[100]), 0x08);
    // F bits count on from byte 32, eight to a byte: 123 = 15 x 8 + 3, which leads to byte 32 + 15
    // = 47.
    EXPECT_EQ(uint8_t(memory[47]), 0x08); // F123: bit 3 of byte 47
    EXPECT_EQ(uint8_t(memory[8000]), 7);
    EXPECT_EQ(uint8_t(memory[300]), 9);
    EXPECT_EQ(uint8_t(memory[32]), 0) << "nothing went to the byte an unknown text once meant";
}

} // namespace
} // namespace quarvelta::test
