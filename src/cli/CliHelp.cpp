/*
 * Builds the help texts from the registered commands and runs the help command. RunHelp prints
 * OverviewText without an argument and CommandHelpText for a named command. Both lay out their
 * lists with Entry, which puts a head in its column and leaves the line breaks to Wrapped. The
 * usage, summary, options and examples come from each Command, so a new command shows up without a
 * change here, while the general options and exit statuses are fixed text. The text functions
 * return strings; writing them is left to the caller.
 */
#include "cli/CliHelp.h"

#include "cli/CliErrors.h"
#include "link/Version.h"

namespace quarvelta::cli {
namespace {

// A limit for breaking between words: a single word that is longer still goes out whole.
constexpr int kWidth = 79;
constexpr int kOverviewColumn = 22; // where an overview entry's text starts
constexpr int kOptionColumn = 26;   // where a command option's text starts

// text as lines of at most kWidth columns: the first continues line (a head already padded to
// its column, or empty), the others start at indent; a line break in text starts a new line.
QString Wrapped(QString line, const QString& text, int indent) {
    QString out;
    // Tells a line that holds words from one with just a head or an indent. The first word is then
    // added without a space and without a break, so a word wider than the line cannot cause
    // endless empty lines.
    bool hasWords = false;
    for (const QString& paragraph : text.split(u'\n')) {
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            // The 1 is the space before the word: at 70 columns a word of 8 letters fits, 70 + 1 +
            // 8 = 79, and one of 9 moves to the next line.
            if (hasWords && line.size() + 1 + word.size() > kWidth) {
                out += line + u'\n';
                line = QString(indent, u' ');
                hasWords = false;
            }
            if (hasWords)
                line += u' ';
            line += word;
            hasWords = true;
        }
        // Runs for an empty paragraph too, so the result ends with a line break and a head without
        // text still gets its line.
        out += line + u'\n';
        line = QString(indent, u' ');
        hasWords = false;
    }
    return out;
}

// A usage line broken between its words, never inside brackets or braces: further lines start
// at indent.
QString WrappedUsage(const QString& first, const QString& usage, int indent) {
    QStringList words;
    // The number of open brackets. A space splits words only at 0, so "[--jobs N]" moves to the
    // next line as one piece. The brackets must balance: after an unclosed one the rest of the
    // usage counts as a single word.
    int depth = 0;
    QString word;
    for (QChar c : usage) {
        if (c == u' ' && depth == 0) {
            words << word;
            word.clear();
            continue;
        }
        depth += c == u'[' || c == u'{' ? 1 : c == u']' || c == u'}' ? -1 : 0;
        word += c;
    }
    // The last word has no space after it, so the loop has not stored it.
    words << word;
    QString out, line = first;
    bool hasWords = false;
    for (const QString& w : words) {
        if (hasWords && line.size() + 1 + w.size() > kWidth) {
            out += line + u'\n';
            line = QString(indent, u' ');
            hasWords = false;
        }
        if (hasWords)
            line += u' ';
        line += w;
        hasWords = true;
    }
    // Ends without a line break, unlike Wrapped; CommandHelpText adds it.
    return out + line;
}

// "  head  text": the text at column, on the next line when head reaches into it.
// The head stays on one line however long: help2man takes the lines under it for its text.
QString Entry(const QString& head, const QString& text, int column) {
    QString line = QStringLiteral("  ") + head;
    QString out;
    // The 2 keeps at least two spaces between head and text. At column 22 a head of 18 characters
    // still fits, 2 + 18 + 2 = 22, and one of 19 gets a line of its own.
    if (line.size() + 2 > column) {
        out = line + u'\n';
        line = QString(column, u' ');
    } else {
        line = line.leftJustified(column);
    }
    return out + Wrapped(line, text, column);
}

// Paragraphs wrapped, lines that start with two spaces kept as they are (lists, examples).
QString Paragraphs(const QString& text) {
    QString out;
    for (const QString& line : text.split(u'\n')) {
        // Lines kept as they are can run past the width, so whoever writes them has to break them.
        // An empty line passes through as the gap between paragraphs.
        if (line.startsWith(QStringLiteral("  ")) || line.isEmpty())
            out += line + u'\n';
        else
            out += Wrapped({}, line, 0);
    }
    return out;
}

QString Sentence(const QString& summary) {
    // Without this an empty summary would become a lone full stop. Summaries are written in lower
    // case and without a final stop, since both are changed here.
    if (summary.isEmpty())
        return summary;
    return summary.left(1).toUpper() + summary.mid(1) + u'.';
}

int RunHelp(Session& s) {
    const QStringList& args = s.Opts().args;
    if (args.size() > 1)
        return ShowUsage(s, QStringLiteral("help"));
    if (args.isEmpty()) {
        s.Out() << OverviewText();
        return kDone;
    }
    const Command* c = FindCommand(args[0]);
    // Prints the unknown name and then the usage of help itself; both return the usage error
    // status.
    if (c == nullptr) {
        Fail(s, QStringLiteral("unknown command \"%1\"").arg(args[0]), kUsageError);
        return ShowUsage(s, QStringLiteral("help"));
    }
    s.Out() << CommandHelpText(*c);
    return kDone;
}

// No options are given, yet its help page still lists -h, --help, which CommandHelpText adds for
// every command.
const CliRegister kHelp({
    .name = QStringLiteral("help"),
    .usage = QStringLiteral("help [COMMAND]"),
    .summary = QStringLiteral("this overview, or a command's usage, options and an example"),
    .run = RunHelp,
    .details = QStringLiteral("quarvelta-cli COMMAND --help shows the same."),
    .examples = {QStringLiteral("help diff")},
});

} // namespace

QString OverviewText() {
    // This text does not go through Wrapped, so its lines are broken by hand and have to stay
    // within the width. The options and statuses in it must be kept in step with the code that
    // handles them.
    QString t = QStringLiteral(
        "Usage: quarvelta-cli [options] COMMAND [ARGS...]\n"
        "\n"
        "Reads and writes the target board over the serial link (PC port to PROG PORT).\n"
        "\n"
        "Options:\n"
        "  --port N            serial port number 1..99 (default: Support/RSPort.cfg)\n"
        "  --device PATH       use this device, e.g. /dev/ttyUSB0 or a pseudo-terminal, or a\n"
        "                      serial device server: tcp://HOST:PORT, rfc2217://HOST:PORT\n"
        "  --speed 9600|19200  line speed (default: Support/RSPort.cfg)\n"
        "  --simulate          use the built-in simulated board\n"
        "  --board-type C      type character of the simulated board (default D)\n"
        "  --program-dir DIR   folder holding Support/ (default: the program's folder)\n"
        "  --yes               answer Yes to confirmations\n"
        "  --trace FILE        append every operation on the link to FILE as it happens\n"
        "  --version           print the program's version\n"
        "  -h, --help          show this text; after a command, that command's own\n"
        "\n"
        "Commands:\n");
    for (const Command& c : AllCommands())
        t += Entry(c.usage, c.summary, kOverviewColumn);
    t += QStringLiteral(
        "\n"
        "Run 'quarvelta-cli COMMAND --help' for a command's options and an example.\n"
        "Addresses: B690 (byte), W690 (word), D940 (double), B100.3 (bit), F123 (flag),\n"
        "1F40H (hexadecimal byte), exactly so; values are whole numbers in digits.\n"
        "Port N is QUARVELTA_COM<N> when that is set, else the device the GUI's Comm\n"
        "Port window gave it (a network port too), else 1-16 /dev/ttyS0-15,\n"
        "17-32 /dev/ttyUSB0-15, 33-48 /dev/ttyACM0-15.\n"
        "Questions are asked only when stdin is a terminal; otherwise communication\n"
        "retries are cancelled and confirmations answered No (Yes with --yes).\n"
        "Ctrl+C (or SIGTERM, SIGHUP) stops a command after the exchange in progress,\n"
        "leaving the board as the windows' Cancel does; a second one stops at once.\n"
        "Exit status: 0 done, 1 refused or no answer from the board, 2 usage error,\n"
        "130 stopped by a signal.\n");
    return t;
}

QString CommandHelpText(const Command& c) {
    // Further usage lines start at column 8, deeper than the "Usage:" line, so they read as its
    // continuation.
    QString t = WrappedUsage(QStringLiteral("Usage: quarvelta-cli [options] "), c.usage, 8) +
                QStringLiteral("\n\n");
    t += Wrapped({}, Sentence(c.summary), 0);
    if (!c.details.isEmpty())
        t += u'\n' + Paragraphs(c.details);
    t += QStringLiteral("\nOptions:\n");
    // An option without a value name is a flag and shows its name alone; others show both, such as
    // "--jobs N".
    for (const CommandOption& o : c.options)
        t += Entry(o.value.isEmpty() ? o.name : o.name + u' ' + o.value, o.text, kOptionColumn);
    t += Entry(QStringLiteral("-h, --help"), QStringLiteral("show this text"), kOptionColumn);
    if (!c.examples.isEmpty()) {
        t += c.examples.size() == 1 ? QStringLiteral("\nExample:\n")
                                    : QStringLiteral("\nExamples:\n");
        for (const QString& e : c.examples)
            t += QStringLiteral("  quarvelta-cli ") + e + u'\n';
    }
    t += u'\n' + Wrapped({},
                         QStringLiteral("The options before the command (--port, --device, "
                                        "--simulate, ...) are listed by 'quarvelta-cli --help'."),
                         0);
    return t;
}

// Returned without a line break, unlike the help texts.
QString VersionText() {
    return QStringLiteral("quarvelta-cli ") + ToolVersion();
}

} // namespace quarvelta::cli
