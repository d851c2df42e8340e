// --format csv and json of read, board, diff and ports, read back as other programs read them:
// JSON through QJsonDocument, CSV by its RFC 4180 lines. What could not be read is null or an
// empty cell there, never a number.
#include "DataSetImage.h"
#include "E2eSupport.h"

#include "data/DataSet.h"
#include "data/SetupFile.h"
#include "link/ProgramFileHelpers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quarvelta::test {
namespace {

// Parses the command's standard output as one JSON object for the tests to pick fields from. It
// returns a value, so it can only use EXPECT: after a parse error it still hands back an object,
// an empty one, and the caller's own checks then fail as well.
QJsonObject Json(const CliResult& r) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << r.out.toStdString();
    EXPECT_TRUE(doc.isObject());
    // The format version is checked here, so every test that reads JSON through this function pins
    // it to 1.
    EXPECT_EQ(doc.object().value(QStringLiteral("version")).toInt(), 1);
    return doc.object();
}

// The lines of a CSV output, each ended by CRLF as RFC 4180 has it (none of these fields is
// quoted).
QList<QStringList> Csv(const CliResult& r) {
    // This also catches empty output, for which the function returns no rows at all.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\r\n"))) << r.out.toStdString();
    QList<QStringList> rows;
    for (const QString& line : r.out.split(QStringLiteral("\r\n"))) {
        // The split consumes each CRLF pair, so a line feed still inside a piece had no carriage
        // return before it.
        EXPECT_FALSE(line.contains(u'\n')) << "a bare line feed: " << line.toStdString();
        // The final CRLF leaves an empty last piece. Dropping it makes the row count the header
        // plus the data rows, which the size checks in the tests rely on.
        if (!line.isEmpty())
            rows << line.split(u',');
    }
    return rows;
}

// Each test gets a temporary folder of its own, which is also the folder the command runs in. The
// folder is a member of the fixture, so it outlives the simulators, which are locals of the test
// bodies and stop first.
class FormatCli : public ::testing::Test {
protected:
    CliResult Cli(const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        return RunCli(dir.path(), args, env);
    }
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    QTemporaryDir dir;
};

// 4660 is 0x1234, poked as the word at 1298. Both that word and its second byte, asked for alone
// as B1299, must come back as asterisks. B100.2 is a single bit: 5 is binary 101, so bit 2,
// counted from zero, is 1.
TEST_F(FormatCli, ReadGivesEveryAddressAndHidesThePasscode) {
    BoardSim sim({QStringLiteral("--poke-word"), QStringLiteral("690=1234"),
                  QStringLiteral("--poke-word"), QStringLiteral("1298=4660"),
                  QStringLiteral("--poke"), QStringLiteral("100=5")});
    // The four addresses start at index 3, after the device option, its value and the command; the
    // loop below finds them as read[3 + i].
    const QStringList read = {QStringLiteral("--device"), sim.Device(),
                              QStringLiteral("read"),     QStringLiteral("W690"),
                              QStringLiteral("W1298"),    QStringLiteral("B1299"),
                              QStringLiteral("B100.2")};
    CliResult r = Cli(read);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("1234\n****\n****\n1\n"));

    r = Cli(read + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray values = Json(r).value(QStringLiteral("values")).toArray();
    ASSERT_EQ(values.size(), 4) << r.out.toStdString();
    // QJsonValue compares type as well as content, so the readings must be JSON numbers and the
    // hidden ones strings; "1234" in quotes would not match.
    const QJsonValue expected[] = {1234, QStringLiteral("****"), QStringLiteral("****"), 1};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject v = values[i].toObject();
        EXPECT_EQ(v.value(QStringLiteral("address")).toString(), read[3 + i]);
        EXPECT_EQ(v.value(QStringLiteral("value")), expected[i]) << i;
        // A key that is absent gives Undefined, not Null, so the error key has to be present even
        // when nothing went wrong.
        EXPECT_TRUE(v.value(QStringLiteral("error")).isNull()) << i;
    }

    // The option is given here as one argument with an equals sign and above as two arguments, so
    // both spellings are covered.
    r = Cli(read + QStringList{QStringLiteral("--format=csv")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Csv(r), (QList<QStringList>{{"address", "value", "error"},
                                          {"W690", "1234", ""},
                                          {"W1298", "****", ""},
                                          {"B1299", "****", ""},
                                          {"B100.2", "1", ""}}));
}

TEST_F(FormatCli, AReadThatFailsIsNullNotANumber) {
    // Byte 1 is the greeting, 2 and 3 the switch to read mode, 4 to 7 the two bytes of W690;
    // byte 8 is the address of B1298's read, whose echo comes back wrong.
    const QStringList addresses = {QStringLiteral("W690"), QStringLiteral("B1298"),
                                   QStringLiteral("B100")};
    // A new simulator for each format starts with a new byte count, so position 8 falls on B1298's
    // read both times.
    for (const char* format : {"json", "csv"}) {
        SCOPED_TRACE(format);
        BoardSim sim({QStringLiteral("--poke-word"), QStringLiteral("690=1234"),
                      QStringLiteral("--wrong-echo-at"), QStringLiteral("8")});
        const CliResult r =
            Cli(QStringList{QStringLiteral("--device"), sim.Device(), QStringLiteral("read"),
                            QStringLiteral("--format"), QLatin1String(format)} +
                addresses);
        // The command fails as a whole, yet standard output still carries an entry for each
        // address asked for.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("read B1298: the board's echo did not match")))
            << r.err.toStdString();
        if (QLatin1String(format) == u"json") {
            const QJsonArray values = Json(r).value(QStringLiteral("values")).toArray();
            ASSERT_EQ(values.size(), 3);
            EXPECT_EQ(values[0].toObject().value(QStringLiteral("value")).toInt(), 1234);
            // Index 1 is the read that failed and index 2 is B100, which comes after it: that one
            // has no value either, and its entry also says why.
            for (int i : {1, 2}) {
                const QJsonObject v = values[i].toObject();
                EXPECT_EQ(v.value(QStringLiteral("address")).toString(), addresses[i]);
                // The check is for null itself because toInt() turns null into 0, which would look
                // like a reading of 0.
                EXPECT_TRUE(v.value(QStringLiteral("value")).isNull()) << r.out.toStdString();
                EXPECT_FALSE(v.value(QStringLiteral("error")).toString().isEmpty());
            }
        } else {
            const QList<QStringList> rows = Csv(r);
            ASSERT_EQ(rows.size(), 4) << r.out.toStdString();
            EXPECT_EQ(rows[1], (QStringList{"W690", "1234", ""}));
            // Row 0 is the header, so row i belongs to addresses[i - 1]. The value cell must be
            // empty while the error cell is filled.
            for (int i : {2, 3}) {
                EXPECT_EQ(rows[i][0], addresses[i - 1]);
                EXPECT_EQ(rows[i][1], QString()) << r.out.toStdString();
                EXPECT_FALSE(rows[i][2].isEmpty());
            }
        }
    }
}

// The JSON fields are checked against the text output of the same simulator, so the two forms must
// agree without the test fixing the revision or checksum numbers.
TEST_F(FormatCli, BoardGivesTheTextsFieldsAndNothingWhenAReadFails) {
    BoardSim sim(QStringList{});
    const QStringList board = {QStringLiteral("--device"), sim.Device(), QStringLiteral("board")};
    const CliResult text = Cli(board);
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    const QJsonObject o = Json(Cli(board + QStringList{QStringLiteral("--format=json")}));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Firmware revision: %1\n")
                                      .arg(o.value(QStringLiteral("firmwareRevision")).toInt())));
    EXPECT_TRUE(text.out.contains(o.value(QStringLiteral("faultDescription")).toString() + u'\n'));
    // The default of -1 keeps a missing faultCode from passing as code 0.
    EXPECT_EQ(o.value(QStringLiteral("faultCode")).toInt(-1), 0);
    EXPECT_EQ(o.value(QStringLiteral("programIdent")).toString(), QStringLiteral("QVDEMO"));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Program revision:  %1\n")
                                      .arg(o.value(QStringLiteral("programRevision")).toInt())));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Program checksum:  %1\n")
                                      .arg(o.value(QStringLiteral("programChecksum")).toInt())));
    const QList<QStringList> rows = Csv(Cli(board + QStringList{QStringLiteral("--format=csv")}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"firmwareRevision", "faultCode", "faultDescription",
                                    "programIdent", "programRevision", "programChecksum"}));
    EXPECT_EQ(rows[1][3], QStringLiteral("QVDEMO"));

    // The fault code's read (bytes 6 and 7) echoed wrong: no part of it passes for a value.
    for (const char* format : {"json", "csv"}) {
        BoardSim bad({QStringLiteral("--wrong-echo-at"), QStringLiteral("6")});
        const CliResult r = Cli({QStringLiteral("--device"), bad.Device(), QStringLiteral("board"),
                                 QStringLiteral("--format"), QLatin1String(format)});
        EXPECT_EQ(r.status, 1) << format;
        // Unlike read, which still lists what it got before the failure, board prints nothing on
        // standard output when one of its reads fails.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("could not be read"))) << r.err.toStdString();
    }
}

TEST_F(FormatCli, DiffListsTheDifferencesWithNullWhereASideHoldsNothing) {
    DataSet file = PlantData();
    DataSet board = file;
    // The file keeps 100000 * 3 + 17 = 300017 for this item, so it is the one value that differs
    // between the two sides.
    board.Value[size_t(ShiftItem(3))] = 123456;
    // The image is built before the file's address is changed below, and from the board's own
    // copy, so the simulator holds every item at its usual address.
    WriteFile(Path(QStringLiteral("memory.bin")), MemoryImage(board));
    BoardSim sim({QStringLiteral("--load"), Path(QStringLiteral("memory.bin"))});
    // An address the link refuses: the controller cannot be asked for that item.
    file.Address[size_t(kItemResponseComp)] = QStringLiteral("W65535");
    const QString path = Path(QStringLiteral("line2.sdt"));
    ASSERT_TRUE(WriteSetupFile(path, file));
    const QStringList diff = {QStringLiteral("--device"), sim.Device(), QStringLiteral("diff"),
                              path};

    CliResult r = Cli(diff + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(r.status, 2) << "an item could not be read: " << r.err.toStdString();
    const QJsonObject o = Json(r);
    EXPECT_EQ(o.value(QStringLiteral("a")).toString(), QStringLiteral("controller"));
    EXPECT_EQ(o.value(QStringLiteral("b")).toString(), path);
    EXPECT_EQ(o.value(QStringLiteral("compared")).toInt(), kDataItemCount);
    // The default of true makes a missing key fail the check.
    EXPECT_FALSE(o.value(QStringLiteral("equal")).toBool(true));
    EXPECT_EQ(o.value(QStringLiteral("unread")).toInt(), 1);
    const QJsonArray d = o.value(QStringLiteral("differences")).toArray();
    // One changed value gives two entries, because an item that could not be read is listed as a
    // difference too.
    ASSERT_EQ(d.size(), 2) << r.out.toStdString();
    const QJsonObject unread = d[0].toObject(), shift = d[1].toObject();
    EXPECT_EQ(unread.value(QStringLiteral("item")).toInt(), kItemResponseComp);
    EXPECT_EQ(unread.value(QStringLiteral("section")).toString(), QStringLiteral("setup"));
    // Side a is the controller, which gave neither value nor address for this item; side b still
    // shows what the file holds.
    EXPECT_TRUE(unread.value(QStringLiteral("a")).isNull()) << r.out.toStdString();
    EXPECT_TRUE(unread.value(QStringLiteral("addressA")).isNull());
    EXPECT_EQ(unread.value(QStringLiteral("b")).toInt(), file.Value[size_t(kItemResponseComp)]);
    EXPECT_EQ(unread.value(QStringLiteral("addressB")).toString(), QStringLiteral("W65535"));
    EXPECT_EQ(shift.value(QStringLiteral("item")).toInt(), ShiftItem(3));
    EXPECT_EQ(shift.value(QStringLiteral("group")).toString(), QStringLiteral("Shift counts"));
    EXPECT_EQ(shift.value(QStringLiteral("a")).toInt(), 123456);
    EXPECT_EQ(shift.value(QStringLiteral("b")).toInt(), file.Value[size_t(ShiftItem(3))]);

    r = Cli(diff + QStringList{QStringLiteral("--format=csv")});
    EXPECT_EQ(r.status, 2);
    const QList<QStringList> rows = Csv(r);
    ASSERT_EQ(rows.size(), 3) << r.out.toStdString();
    EXPECT_EQ(rows[0], (QStringList{"item", "section", "group", "addressA", "addressB", "meaning",
                                    "unit", "a", "b"}));
    EXPECT_EQ(rows[1][0], QString::number(kItemResponseComp));
    EXPECT_EQ(rows[1][3], QString());
    // Columns 7 and 8 are the two sides' values, a and b, so the cell checked here is the
    // controller's.
    EXPECT_EQ(rows[1][7], QString()) << "the unread value is an empty cell";
    EXPECT_EQ(rows[2][7], QStringLiteral("123456"));

    // Two equal files: an empty list, and only the header line.
    const QStringList same = {QStringLiteral("diff"), path, path, QStringLiteral("--format")};
    // Comparing two files needs no device, so none is given, and the status is 0 instead of the 2
    // seen above.
    r = Cli(same + QStringList{QStringLiteral("json")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Json(r).value(QStringLiteral("equal")).toBool());
    EXPECT_TRUE(Json(r).value(QStringLiteral("differences")).toArray().isEmpty());
    EXPECT_EQ(Csv(Cli(same + QStringList{QStringLiteral("csv")})).size(), 1);
}

// Every port number is mapped into the test's folder, so that no device of this computer
// shows: three of them exist.
TEST_F(FormatCli, PortsListsThePresentOnesUnlessAllAreAskedFor) {
    // The settings go into a copy of the environment that is handed to the command; the test
    // process's own environment stays as it is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int n = 1; n <= 99; ++n)
        env.insert(QStringLiteral("QUARVELTA_COM%1").arg(n), Path(QStringLiteral("tty%1").arg(n)));
    // Empty ordinary files are enough to make these three ports count as present.
    for (int n : {3, 17, 50})
        WriteFile(Path(QStringLiteral("tty%1").arg(n)), "");
    CliResult r = Cli({QStringLiteral("ports")}, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // The header line plus the three present ports.
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("port  device                 present"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("   3  %1").arg(Path(QStringLiteral("tty3")))));
    // The last line is port 50, the highest of the three.
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("yes")));

    r = Cli({QStringLiteral("ports"), QStringLiteral("--all")}, env);
    // The 99 mapped ports and the header line, whether or not their device exists.
    EXPECT_EQ(r.out.split(u'\n', Qt::SkipEmptyParts).size(), 100);
    // The leading line feed ties the match to the start of a line, where the port number is padded
    // to four columns.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n   4  %1").arg(Path(QStringLiteral("tty4")))));

    const QJsonArray ports =
        Json(
            Cli({QStringLiteral("ports"), QStringLiteral("--format"), QStringLiteral("json")}, env))
            .value(QStringLiteral("ports"))
            .toArray();
    ASSERT_EQ(ports.size(), 3);
    // Whole objects are compared, so an extra or missing key fails as well. Port 17 at index 1
    // also shows that the list runs in ascending order.
    EXPECT_EQ(ports[1].toObject(),
              (QJsonObject{{QStringLiteral("port"), 17},
                           {QStringLiteral("device"), Path(QStringLiteral("tty17"))},
                           {QStringLiteral("present"), true}}));
    const QList<QStringList> all = Csv(Cli(
        {QStringLiteral("ports"), QStringLiteral("--all"), QStringLiteral("--format=csv")}, env));
    ASSERT_EQ(all.size(), 100);
    EXPECT_EQ(all[0], (QStringList{"port", "device", "present"}));
    // With the header at row 0 and all ports listed in order, row n is port n: 4 has no file and
    // 17 has one.
    EXPECT_EQ(all[4], (QStringList{"4", Path(QStringLiteral("tty4")), "false"}));
    EXPECT_EQ(all[17], (QStringList{"17", Path(QStringLiteral("tty17")), "true"}));
}

} // namespace
} // namespace quarvelta::test
