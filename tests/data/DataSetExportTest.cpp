// The data set as CSV, JSON and the aligned listing, read back the way other programs read them.
#include "data/DataSetExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace quarvelta {
namespace {

// Defaults with two changes: the lowest 32-bit value, which is the longest number a value column
// has to hold, and a maximum ON of 180 in place of the default 200.
DataSet Sample() {
    DataSet d = DefaultDataSet(VersionKey());
    // Written as a subtraction because 2147483648 does not fit in an int, so the literal itself
    // would have a wider type before the minus is applied.
    d.Value[0] = -2147483647 - 1;
    d.Value[kItemMaxOn] = 180;
    return d;
}

// RFC 4180 fields of one line, as a spreadsheet reads them.
QStringList CsvFields(const QString& line) {
    // Splits at commas outside quotes and removes the quoting. It is written independently of the
    // exporter, so a quoting mistake there is not mirrored here.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // This test must come before the toggle below. Inside quotes, "" is one literal quote, and
        // the toggle would otherwise end the field: "a""b" has to give a"b.
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            field += u'"';
            // Skips the second quote of the pair, which would otherwise be taken for the closing
            // one.
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it and is added here. An empty line therefore gives one
    // empty field.
    return fields << field;
}

TEST(DataSetExport, CsvQuotesCommasAndQuotesAndKeepsEveryItem) {
    // Text starting with = or - gets an apostrophe in front, so that a spreadsheet does not
    // evaluate it as a formula. Quoting follows and encloses the apostrophe: -1,2 becomes "'-1,2".
    const struct {
        const char* text;
        const char* field;
    } kFields[] = {
        {"Colour gain", "Colour gain"},
        {"ON duration of ductor 1, label 0", "\"ON duration of ductor 1, label 0\""},
        {"the \"low\" byte", "\"the \"\"low\"\" byte\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"=HYPERLINK(1)", "'=HYPERLINK(1)"},
        {"-1,2", "\"'-1,2\""},
    };
    for (const auto& f : kFields)
        EXPECT_EQ(CsvField(QString::fromLatin1(f.text)), QString::fromLatin1(f.field)) << f.text;

    DataSet d = Sample();
    d.Address[3] = QStringLiteral("D9\"52,x"); // a damaged file's address stays one field
    const QString csv = QString::fromUtf8(DataSetCsv(d));
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    // 1614 items, one header and the empty piece after the final line break make 1616.
    ASSERT_EQ(lines.size(), kDataItemCount + 2); // the header, the items, the empty end
    EXPECT_EQ(lines[0], QStringLiteral("item,address,meaning,unit,value"));
    EXPECT_TRUE(lines.back().isEmpty());
    // The negative number has no apostrophe in front. That protection is for text, and here it
    // would turn the value into text.
    EXPECT_EQ(CsvFields(lines[1]),
              (QStringList{"0", "D940", "Cycling count of ductor 1", "cycles", "-2147483648"}));
    EXPECT_EQ(CsvFields(lines[4])[1], QStringLiteral("D9\"52,x"));
    EXPECT_EQ(CsvFields(lines[1 + kItemMaxOn]),
              (QStringList{"9", "B692", "Maximum ON duration", "0.1 can", "180"}));
    EXPECT_EQ(
        CsvFields(lines[1 + kDataCount]),
        (QStringList{"1613", "W6094", "CYCLE duration of ductor 8, label 99", "0.1 can", "200"}));
}

TEST(DataSetExport, JsonIsOneObjectAParserReadsBack) {
    DataSet d = Sample();
    d.Address[5] = QStringLiteral("D9\"6\\0\x01\xE9"); // quote, backslash, control, non-ASCII
    // Items from 100 on have no address, while the value table keeps its full length.
    d.Address.resize(100);                             // a short file
    const QByteArray json = DataSetJson(d, QStringLiteral("C:\\plant\\line \"2\".sdt"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(doc.isObject());
    const QJsonObject o = doc.object();
    EXPECT_EQ(o.value(QStringLiteral("version")).toInt(), kJsonExportVersion);
    EXPECT_EQ(o.value(QStringLiteral("file")).toString(),
              QStringLiteral("C:\\plant\\line \"2\".sdt"));
    EXPECT_EQ(o.value(QStringLiteral("versionKey")).toString(), VersionKey());
    const QJsonArray items = o.value(QStringLiteral("items")).toArray();
    // The number of entries follows the full item list, not the shorter address table.
    ASSERT_EQ(items.size(), kDataItemCount);
    const QJsonObject first = items[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("item")).toInt(), 0);
    EXPECT_EQ(first.value(QStringLiteral("address")).toString(), QStringLiteral("D940"));
    EXPECT_EQ(first.value(QStringLiteral("meaning")).toString(),
              QStringLiteral("Cycling count of ductor 1"));
    EXPECT_EQ(first.value(QStringLiteral("unit")).toString(), QStringLiteral("cycles"));
    // A double holds 32-bit integers exactly, so comparing for equality is valid.
    EXPECT_EQ(first.value(QStringLiteral("value")).toDouble(), -2147483648.0);
    EXPECT_EQ(items[5].toObject().value(QStringLiteral("address")).toString(), d.Address[5]);
    EXPECT_EQ(items[kItemMaxOn].toObject().value(QStringLiteral("value")).toInt(), 180);
    // Beyond the short address table: no address, the value still there.
    const QJsonObject late = items[1000].toObject();
    // A missing key would be undefined, for which isNull() is false. The address must therefore be
    // present as an explicit null.
    EXPECT_TRUE(late.value(QStringLiteral("address")).isNull());
    EXPECT_EQ(late.value(QStringLiteral("value")).toInt(), d.Value[1000]);
}

TEST(DataSetExport, TheListingKeepsAPercentSignInAnAddressAsItIs) {
    DataSet d = Sample();
    // The text looks like the place markers of QString::arg. With chained arg calls, a later call
    // would replace markers inside text that was already inserted.
    d.Address[0] = QStringLiteral("%3%5");
    const QStringList lines =
        QString::fromUtf8(DataSetText(d, QStringLiteral("f.sdt"))).split(u'\n');
    EXPECT_EQ(lines[0], QStringLiteral("file:    f.sdt"));
    EXPECT_EQ(lines[4],
              QStringLiteral("    0  %3%5      -2147483648  cycles    Cycling count of ductor 1"));
}

TEST(DataSetExport, FormatWords) {
    ExportFormat f = ExportFormat::Text;
    EXPECT_TRUE(ExportFormatFromWord(QStringLiteral("json"), f));
    EXPECT_EQ(f, ExportFormat::Json);
    EXPECT_TRUE(ExportFormatFromWord(QStringLiteral("csv"), f));
    EXPECT_EQ(f, ExportFormat::Csv);
    // An unknown word is refused and leaves f as it was, here Csv from the call before.
    EXPECT_FALSE(ExportFormatFromWord(QStringLiteral("xml"), f));
    EXPECT_EQ(f, ExportFormat::Csv);
}

} // namespace
} // namespace quarvelta
