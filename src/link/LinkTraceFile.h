#pragma once
// The link's lines in a text file: a trace appended to as they come (flushed per line, so that
// what happened before a crash or a pulled plug is there to be sent to support), and the
// monitor's lines saved at once.
#include "link/LinkTrace.h"

#include <QFile>
#include <QString>

#include <optional>

namespace quarvelta {

class LinkTraceFile {
public:
    // Opens path for appending (creating it) and writes a header line saying when the trace
    // began; times are counted in ms from base. False with why when it cannot: only a regular
    // file (or nothing yet) is written to.
    bool Open(const QString& path, MonoTime base, QString* error);
    bool IsOpen() const;
    // One line (and its causes); false once a write has failed (the first failure is kept).
    bool Append(const LinkTraceLine& line);
    const QString& Path() const { return mPath; }
    const QString& Failure() const { return mFailure; }

    LinkTraceFile() = default;
    ~LinkTraceFile();
    LinkTraceFile(const LinkTraceFile&) = delete;
    LinkTraceFile& operator=(const LinkTraceFile&) = delete;

private:
    bool WriteAll(const QByteArray& data);
    void Close();

    int mFd = -1; // Unix: written to directly, one write per line, no buffer in between
    QFile mFile;  // elsewhere
    QString mPath;
    MonoTime mBase{};
    QString mFailure;
};

// Writes the text as a new file at path (atomically; over a regular file only). Nothing when
// it was written, else why.
std::optional<QString> SaveTraceText(const QString& path, const QString& text);

// "# QUARVELTA link trace, begun 2025-03-04 10:11:12; times in ms from then"
QString TraceHeader();

} // namespace quarvelta
