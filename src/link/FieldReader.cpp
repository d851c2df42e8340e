/*
 * Splits data into comma-separated fields, plain or quoted, and reads files up to a given size.
 * Next drives the reader: it skips blank lines, takes one field, then steps over the comma or line
 * end behind it, so fields of successive lines come out as one run. The position and mAfterComma
 * carry the state between calls; the latter records that a comma still owes a field.
 */
#include "link/FieldReader.h"

#include "link/SafeFiles.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace quarvelta {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

bool FieldReader::AtLineEnd() const {
    return mPos >= mData.size() || IsLineEnd(mData[mPos]);
}

void FieldReader::SkipBlanks() {
    while (mPos < mData.size() && IsBlank(mData[mPos]))
        ++mPos;
}

// CR LF, a lone CR and a lone LF each pass as one line end.
void FieldReader::SkipLineEnd() {
    if (mPos < mData.size() && mData[mPos] == '\r')
        ++mPos;
    if (mPos < mData.size() && mData[mPos] == '\n')
        ++mPos;
}

// Lines holding nothing but blanks carry no field.
void FieldReader::SkipBlankLines() {
    for (;;) {
        const qsizetype start = mPos;
        SkipBlanks();
        if (mPos < mData.size() && IsLineEnd(mData[mPos])) {
            SkipLineEnd();
            continue;
        }
        if (mPos >= mData.size())
            return;
        mPos = start;
        return;
    }
}

// May move the position past blank lines, but not past a field. The text "a," holds two fields:
// after the comma this stays false until Next has returned the empty one.
bool FieldReader::AtEnd() {
    if (mAfterComma)
        return false;
    SkipBlankLines();
    return mPos >= mData.size();
}

// From after the opening quote to the closing one; an unclosed quote ends at the line end.
// Whatever follows the closing quote up to the comma or line end is not part of the value.
QByteArray FieldReader::QuotedField() {
    // Commas count as text in here, and the next quote closes the field: "a,b"x yields a,b.
    const qsizetype start = mPos;
    while (mPos < mData.size() && mData[mPos] != '"' && !IsLineEnd(mData[mPos]))
        ++mPos;
    QByteArray value = mData.mid(start, mPos - start);
    if (mPos < mData.size() && mData[mPos] == '"')
        ++mPos;
    while (mPos < mData.size() && mData[mPos] != ',' && !IsLineEnd(mData[mPos]))
        ++mPos;
    return value;
}

QByteArray FieldReader::PlainField() {
    const qsizetype start = mPos;
    while (mPos < mData.size() && mData[mPos] != ',' && !IsLineEnd(mData[mPos]))
        ++mPos;
    qsizetype end = mPos;
    while (end > start && IsBlank(mData[end - 1]))
        --end;
    return mData.mid(start, end - start);
}

std::optional<QByteArray> FieldReader::Next() {
    if (!mAfterComma && AtEnd()) // a field follows a comma even when it is empty
        return std::nullopt;
    SkipBlanks();
    QByteArray value;
    if (mPos < mData.size() && mData[mPos] == '"') {
        ++mPos;
        value = QuotedField();
    } else {
        value = PlainField();
    }
    mAfterComma = mPos < mData.size() && mData[mPos] == ',';
    if (mAfterComma)
        ++mPos;
    else
        SkipLineEnd();
    return value;
}

QByteArray FirstField(const QByteArray& data) {
    FieldReader r(data);
    return r.Next().value_or(QByteArray());
}

QString FieldText(const QByteArray& field) {
    // Stateless makes a character cut off at the end count as an error instead of being held for
    // more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(field);
    if (!utf8.hasError())
        return text;
    // Byte E9 at the end of a word is not valid UTF-8 but is é in this code page; Latin-1 stands
    // in where Qt lacks the decoder.
    QStringDecoder single("windows-1252");
    return single.isValid() ? QString(single.decode(field)) : QString::fromLatin1(field);
}

std::optional<QByteArray> ReadFileHead(const QString& path, qint64 maxBytes, QString* error) {
    if (const std::optional<QString> problem = ReadSourceProblem(path)) {
        if (error)
            *error = *problem;
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    // In pieces: QFile::read(n) reserves all n bytes at once, whatever the file holds.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray data;
    while (data.size() < maxBytes) {
        const QByteArray piece = f.read(std::min(kPiece, maxBytes - data.size()));
        if (piece.isEmpty())
            break;
        data += piece;
    }
    // An empty piece means the end or a failure; only the error state tells which, and after a
    // failure the part already read is dropped.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    return data;
}

// An unreadable file and an empty one both give an empty list, and a file beyond maxBytes loses
// its tail, possibly within a line.
QList<QByteArray> ReadFileLines(const QString& path, qint64 maxBytes) {
    const std::optional<QByteArray> data = ReadFileHead(path, maxBytes, nullptr);
    if (!data)
        return {};
    QList<QByteArray> lines = data->split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    // Blank lines go only from the end, the empty piece behind a final line feed among them; those
    // in between stay, so indexes match line numbers.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace quarvelta
