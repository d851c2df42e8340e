#pragma once
// A data set as text for people and programs: the aligned listing, CSV and JSON, each with the
// item, its address, meaning, unit and value. Export only; nothing reads these back in.
#include "data/DataSet.h"

#include <QByteArray>
#include <QString>

namespace quarvelta {

enum class ExportFormat { Text, Csv, Json };
// "text", "csv", "json".
bool ExportFormatFromWord(const QString& word, ExportFormat& format);

// The version of the JSON object's layout, in its "version" field.
constexpr int kJsonExportVersion = 1;

// Every item of the item map (0..1613), in index order. An item a short table lacks has an
// empty address and value in CSV, null in JSON and "-" in the listing. fileName names the file
// in the listing's head and the JSON object; everything is UTF-8.
QByteArray DataSetText(const DataSet& d, const QString& fileName);
// Header "item,address,meaning,unit,value", lines ended by CRLF, fields quoted where they hold
// a comma, a quote or a line break (quotes doubled). A text field that a spreadsheet would take
// for a formula (starting with = + - @) gets a leading apostrophe.
QByteArray DataSetCsv(const DataSet& d);
// One object: {"version": 1, "file": ..., "versionKey": ..., "itemCount": 1614,
// "items": [{"item", "address", "meaning", "unit", "value"}, ...]}, one item a line.
QByteArray DataSetJson(const DataSet& d, const QString& fileName);

QByteArray ExportDataSet(ExportFormat format, const DataSet& d, const QString& fileName);

// One CSV field and one JSON string as the writers put them.
QString CsvField(const QString& text, bool isText = true);
QString JsonString(const QString& text);

} // namespace quarvelta
