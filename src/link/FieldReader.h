#pragma once
// Sequential reading of comma-separated fields, as the description, revision, configuration
// and program files are written: fields end at a comma or a line end; blanks around a field
// are dropped; a field in double quotes may hold commas and line-end-free text, and the quotes
// are not part of its value. Pure, over bytes; it never reads past the end of its data.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace quarvelta {

class FieldReader {
public:
    explicit FieldReader(QByteArray data) : mData(std::move(data)) {}

    // The next field, or nothing when no field is left. A line holding only blanks yields no
    // field; a comma directly before a line end ends an empty field.
    std::optional<QByteArray> Next();
    bool AtEnd();

private:
    bool AtLineEnd() const;
    void SkipBlanks();
    void SkipBlankLines();
    void SkipLineEnd();
    QByteArray QuotedField();
    QByteArray PlainField();

    QByteArray mData;
    qsizetype mPos = 0;
    bool mAfterComma = false;
};

// The first field of the data (empty when there is none).
QByteArray FirstField(const QByteArray& data);

// Text of a field: UTF-8 when it is valid UTF-8, else the Windows-era single-byte code.
QString FieldText(const QByteArray& field);

// Reads at most maxBytes of a regular file: nothing when it is not one or cannot be opened
// (error set, naming the file when it is not a regular one).
std::optional<QByteArray> ReadFileHead(const QString& path, qint64 maxBytes, QString* error);

// The lines of a small text file (at most maxBytes read) without their line ends and without
// blank lines at the end; none when there is no readable regular file.
QList<QByteArray> ReadFileLines(const QString& path, qint64 maxBytes);

} // namespace quarvelta
