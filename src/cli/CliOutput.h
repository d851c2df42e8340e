#pragma once
// The --format option of the commands that print results for other programs, and the two
// shapes beside each command's own text: JSON (one object) and CSV (RFC 4180, a header line).
// Both come from the same records, so a field has the same name and the same emptiness in each.
#include "cli/CliSession.h"
#include "data/DataSetExport.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace quarvelta::cli {

// The layout version every JSON object carries in its "version" field.
constexpr int kCliJsonVersion = 1;

// Takes --format WORD (or --format=WORD) out of args: text when it is not there; nothing, with
// the reason on stderr, when the word is missing or not text, csv or json.
std::optional<ExportFormat> TakeFormat(Session& s, QStringList& args);
// Takes every flag out of args; whether it was there.
bool TakeFlag(QStringList& args, const QString& flag);

struct Records {
    QJsonObject head;    // the JSON object's own fields ("version" is added)
    QString listKey;     // the JSON key of the records' array; empty: one record, merged into head
    QStringList columns; // every record's fields, in CSV column order
    QList<QJsonObject> records;
};

// JSON: the head with the records, each holding every column (null where it has no value).
// CSV: the columns as the header, then one line a record; a number as its digits, true or
// false, a text as it is (quoted where needed), and an empty cell for null. Lines end in CRLF.
void WriteRecords(Session& s, ExportFormat format, const Records& r);

// A value the link read, as a record holds it: the number, or the text ("****") when it is
// not one.
QJsonValue ReadValue(const QString& text);

} // namespace quarvelta::cli
