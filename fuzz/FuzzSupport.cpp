/*
 * Gives fuzz targets a private program folder, files written into it, inputs cut into pieces and
 * scripted answers to prompts. A failed write ends the process through Broken, so a target never
 * runs on a half-written file.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace quarvelta::fuzz {

const QString& ProgramDir() {
    static QTemporaryDir dir;
    // Runs once, on the first call; dir is declared before it because the path is taken from that
    // folder, which must outlive each use of the returned reference.
    static const QString path = [] {
        QDir().mkpath(dir.path() + QStringLiteral("/Support"));
        WriteBytes(dir.path() + QStringLiteral("/Support/RSPort.cfg"), "1,9600\r\n");
        return dir.path();
    }();
    return path;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Broken("the fuzz folder cannot be written", __FILE__, __LINE__);
}

// The result has at least one entry, even for empty input, so a caller may read the first
// unchecked. With parts 4, "a\n=====\nb" gives two entries, "a" and "b".
std::vector<QByteArray> SplitInput(const QByteArray& input, int parts) {
    static const QByteArray kSeparator = "\n=====\n";
    std::vector<QByteArray> r;
    qsizetype from = 0;
    while (int(r.size()) + 1 < parts) {
        const qsizetype at = input.indexOf(kSeparator, from);
        if (at < 0)
            break;
        r.push_back(input.mid(from, at - from));
        from = at + kSeparator.size();
    }
    r.push_back(input.mid(from));
    return r;
}

PromptAnswer HastyPrompts::Ask(const QString&, const QString&, PromptIcon, PromptButtons buttons) {
    ++shown;
    switch (buttons) {
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    default:
        return PromptAnswer::Cancel;
    }
}

void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "invariant broken at %s:%d: %s\n", file, line, what);
    std::abort();
}

} // namespace quarvelta::fuzz
