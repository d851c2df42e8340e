/*
 * Turns command results into CSV or JSON and takes output options out of a command's arguments. A
 * command calls TakeFormat first, fills a Records and passes both to WriteRecords, which writes to
 * the session's output and flushes it. The column list decides which fields appear, and their
 * order in CSV. WriteRecords treats every format but Csv as JSON, so callers print Text
 * themselves.
 */
#include "cli/CliOutput.h"

#include "cli/CliErrors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace quarvelta::cli {
namespace {

QString CsvCell(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers under 9.0e15 lie below 2^53, where a double is exact, and print as plain
        // integers: 180 gives "180". Others get 17 significant digits, enough to read the same
        // double back.
        return d == std::floor(d) && std::abs(d) < 9.0e15 ? QString::number(qint64(d))
                                                          : QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return CsvField(v.toString());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    return {};
}

} // namespace

std::optional<ExportFormat> TakeFormat(Session& s, QStringList& args) {
    ExportFormat format = ExportFormat::Text;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString word;
        if (args[i] == u"--format") {
            if (i + 1 < args.size())
                word = args.takeAt(i + 1);
        } else if (args[i].startsWith(u"--format=")) {
            word = args[i].mid(9);
        } else {
            continue;
        }
        if (!ExportFormatFromWord(word, format)) {
            Fail(s, QStringLiteral("--format takes text, csv or json, not \"%1\"").arg(word));
            return std::nullopt;
        }
        // The index steps back because the next argument moves into this place. A repeated
        // --format is taken out too, and the last one wins.
        args.removeAt(i--);
    }
    return format;
}

bool TakeFlag(QStringList& args, const QString& flag) {
    return args.removeAll(flag) > 0;
}

void WriteRecords(Session& s, ExportFormat format, const Records& r) {
    QTextStream& out = s.Out();
    if (format == ExportFormat::Csv) {
        QStringList header;
        for (const QString& c : r.columns)
            header << CsvField(c);
        out << header.join(u',') << "\r\n";
        for (const QJsonObject& record : r.records) {
            QStringList cells;
            for (const QString& c : r.columns)
                cells << CsvCell(record.value(c));
            out << cells.join(u',') << "\r\n";
        }
    } else {
        QJsonObject doc = r.head;
        doc.insert(QStringLiteral("version"), kCliJsonVersion);
        QJsonArray list;
        for (const QJsonObject& record : r.records) {
            QJsonObject full;
            // A field the record lacks becomes an explicit null, so the keys are the same in every
            // record.
            for (const QString& c : r.columns)
                full.insert(c, record.contains(c) ? record.value(c) : QJsonValue());
            if (r.listKey.isEmpty()) {
                for (auto it = full.begin(); it != full.end(); ++it)
                    doc.insert(it.key(), it.value());
            } else {
                list.append(full);
            }
        }
        if (!r.listKey.isEmpty())
            doc.insert(r.listKey, list);
        out << QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
    }
    out.flush();
}

QJsonValue ReadValue(const QString& text) {
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(text);
}

} // namespace quarvelta::cli
