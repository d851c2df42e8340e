/*
 * Writes a data set as an aligned listing, as CSV or as JSON, with ExportDataSet choosing the
 * writer. The three writers walk the full item map rather than the tables, so a short table still
 * gives a row for each item. Each row joins the map's meaning and unit with the address and value
 * that CellsOf finds. Text is assembled as a QString and turned into UTF-8 bytes at the end.
 */
#include "data/DataSetExport.h"

#include <QStringList>

namespace quarvelta {
namespace {

// What a table holds for an item, if anything.
struct ItemCells {
    // An empty optional means the table ends before the item, which differs from an address that
    // is present but empty. The listing shows the first as "-", JSON as null; CSV leaves the cell
    // blank in both cases.
    std::optional<QString> address;
    std::optional<int32_t> value;
};

ItemCells CellsOf(const DataSet& d, int i) {
    ItemCells c;
    if (size_t(i) < d.Address.size())
        c.address = d.Address[size_t(i)];
    if (size_t(i) < d.Value.size())
        c.value = d.Value[size_t(i)];
    return c;
}

} // namespace

// On an unknown word the result is false and format keeps its earlier value.
bool ExportFormatFromWord(const QString& word, ExportFormat& format) {
    if (word == u"text")
        format = ExportFormat::Text;
    else if (word == u"csv")
        format = ExportFormat::Csv;
    else if (word == u"json")
        format = ExportFormat::Json;
    else
        return false;
    return true;
}

namespace {

// Built by joining, not by QString::arg: a file's address holding "%3" must stay as it is.
QString ListingRow(const QString& index, const QString& address, const QString& value,
                   const QString& unit, const QString& meaning) {
    // Justifying pads but does not cut: an address longer than eight characters is written whole
    // and pushes the rest of its row to the right.
    return index.rightJustified(5) + QStringLiteral("  ") + address.leftJustified(8) +
           QStringLiteral("  ") + value.rightJustified(11) + QStringLiteral("  ") +
           unit.leftJustified(8) + QStringLiteral("  ") + meaning + u'\n';
}

} // namespace

QByteArray DataSetText(const DataSet& d, const QString& fileName) {
    QString out =
        QStringLiteral("file:    ") + fileName + u'\n' + QStringLiteral("version: ") + d.Version;
    // The note appears when the set carries another version key than this program's own; the
    // listing is written either way.
    if (d.Version != VersionKey())
        out += QStringLiteral("  (this program writes ") + VersionKey() + u')';
    out += QStringLiteral("\nitems:   %1 addresses, %2 values\n")
               .arg(d.Address.size())
               .arg(d.Value.size());
    out += ListingRow(QStringLiteral("index"), QStringLiteral("address"), QStringLiteral("value"),
                      QStringLiteral("unit"), QStringLiteral("meaning"));
    // The limit is the highest index, hence the inclusive test.
    for (int i = 0; i <= kDataCount; ++i) {
        const ItemInfo info = DataItem(i);
        const ItemCells c = CellsOf(d, i);
        out += ListingRow(QString::number(i), c.address.value_or(QStringLiteral("-")),
                          c.value ? QString::number(*c.value) : QStringLiteral("-"), info.unit,
                          info.meaning);
    }
    return out.toUtf8();
}

// Gives one CSV cell. With isText set, =1+1 comes out with an apostrophe in front; a text with a
// comma, quote or line break is then wrapped in quotes.
QString CsvField(const QString& text, bool isText) {
    QString t = text;
    // A cell starting like a formula is run by a spreadsheet; an address from a hostile file
    // must stay text.
    if (isText && !t.isEmpty() && (t[0] == u'=' || t[0] == u'+' || t[0] == u'-' || t[0] == u'@'))
        t.prepend(u'\'');
    if (!t.contains(u',') && !t.contains(u'"') && !t.contains(u'\r') && !t.contains(u'\n'))
        return t;
    // Inner quotes are doubled before the outer pair goes on, otherwise the outer pair would be
    // doubled too. For example, a"b becomes "a""b".
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

QByteArray DataSetCsv(const DataSet& d) {
    QString out = QStringLiteral("item,address,meaning,unit,value\r\n");
    for (int i = 0; i <= kDataCount; ++i) {
        const ItemInfo info = DataItem(i);
        const ItemCells c = CellsOf(d, i);
        // The value bypasses CsvField: it is a plain number, and the apostrophe rule would turn -5
        // into text.
        out += QString::number(i) + u',' + CsvField(c.address.value_or(QString())) + u',' +
               CsvField(info.meaning) + u',' + CsvField(info.unit) + u',' +
               (c.value ? QString::number(*c.value) : QString()) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QString JsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"' || c == u'\\')
            out += u'\\' + QString(ch);
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out + u'"';
}

// The JSON is put together by hand, so text of unknown content must go through JsonString. Numbers
// and null are written bare.
QByteArray DataSetJson(const DataSet& d, const QString& fileName) {
    QString out = QStringLiteral("{\n  \"version\": ") + QString::number(kJsonExportVersion) +
                  QStringLiteral(",\n  \"file\": ") + JsonString(fileName) +
                  QStringLiteral(",\n  \"versionKey\": ") + JsonString(d.Version) +
                  QStringLiteral(",\n  \"itemCount\": ") + QString::number(kDataItemCount) +
                  QStringLiteral(",\n  \"items\": [\n");
    for (int i = 0; i <= kDataCount; ++i) {
        const ItemInfo info = DataItem(i);
        const ItemCells c = CellsOf(d, i);
        // The separator depends on the index: item 1613 closes without a comma, since JSON does
        // not allow one after the last array element.
        out += QStringLiteral("    {\"item\": ") + QString::number(i) +
               QStringLiteral(", \"address\": ") +
               (c.address ? JsonString(*c.address) : QStringLiteral("null")) +
               QStringLiteral(", \"meaning\": ") + JsonString(info.meaning) +
               QStringLiteral(", \"unit\": ") + JsonString(info.unit) +
               QStringLiteral(", \"value\": ") +
               (c.value ? QString::number(*c.value) : QStringLiteral("null")) +
               (i < kDataCount ? QStringLiteral("},\n") : QStringLiteral("}\n"));
    }
    out += QStringLiteral("  ]\n}\n");
    return out.toUtf8();
}

// Text leaves the switch and shares the final return, which also gives a format outside the three
// names a listing. The file name is not used for CSV.
QByteArray ExportDataSet(ExportFormat format, const DataSet& d, const QString& fileName) {
    switch (format) {
    case ExportFormat::Csv:
        return DataSetCsv(d);
    case ExportFormat::Json:
        return DataSetJson(d, fileName);
    case ExportFormat::Text:
        break;
    }
    return DataSetText(d, fileName);
}

} // namespace quarvelta
