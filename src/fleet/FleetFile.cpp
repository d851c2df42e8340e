/*
 * Reads the TOML fleet file into a Fleet, or into one error text that names file, line and key.
 * ReadFleetFile checks and loads the file, and ParseFleet parses it and has a Reader walk the
 * tables from the top down. The first failure ends the walk, and a fleet is handed out only when
 * all of it was accepted. Unknown keys are errors, so a misspelt key is reported rather than
 * ignored.
 */
#include "fleet/FleetFile.h"

#include "link/BoardTables.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <toml++/toml.h>

#include <string_view>

namespace quarvelta {
namespace {

constexpr qint64 kMaxFleetFileBytes = 1024 * 1024;

QString Utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// "fleet.toml:4: KEY: why" (or without the line where the node has none).
QString Where(const QString& file, const toml::source_region& at, const QString& key,
              const QString& why) {
    QString text = file;
    // A line of 0 means the node has no known position, so the number is left out.
    if (at.begin.line > 0)
        text += QStringLiteral(":%1").arg(at.begin.line);
    if (!key.isEmpty())
        text += QStringLiteral(": ") + key;
    return text + QStringLiteral(": ") + why;
}

// Checks nodes and converts them. Each method returns false after a failure with error set, and
// callers return at once, so the first error is the one reported. Output values may be partly
// filled by then, and ParseFleet discards them.
struct Reader {
    QString file;
    QString error;

    bool Fail(const toml::node& n, const QString& key, const QString& why) {
        error = Where(file, n.source(), key, why);
        return false;
    }

    // TOML types are not converted: notes = 5 fails here, notes = "5" is accepted.
    bool Text(const toml::node& n, const QString& key, QString& out) {
        const auto* s = n.as_string();
        if (s == nullptr)
            return Fail(n, key, QStringLiteral("a text in double quotes is expected"));
        out = Utf8(s->get());
        return true;
    }

    // Both port = 3 and port = "3" end up as the text "3", which is the form DevicePortOf
    // examines.
    bool Port(const toml::node& n, const QString& key, QString& out) {
        if (const auto* i = n.as_integer()) {
            if (i->get() < 1 || i->get() > 99)
                return Fail(n, key, QStringLiteral("a port number is 1 to 99"));
            out = QString::number(i->get());
            return true;
        }
        if (!Text(n, key, out))
            return false;
        // Trimming is only for this test; the port text is kept as it was written.
        if (out.trimmed().isEmpty())
            return Fail(n, key, QStringLiteral("the port is empty"));
        return true;
    }

    bool Speed(const toml::node& n, const QString& key, int& out) {
        const auto* i = n.as_integer();
        if (i == nullptr || (i->get() != 9600 && i->get() != 19200))
            return Fail(n, key, QStringLiteral("the speed is 9600 or 19200"));
        out = int(i->get());
        return true;
    }

    // One character that the board tables know.
    bool BoardType(const toml::node& n, const QString& key, char& out) {
        QString text;
        if (!Text(n, key, text))
            return false;
        // The size is tested first, so text[0] is not touched on an empty text. The limit of 0x7F
        // keeps the later cast to char free of loss.
        if (text.size() != 1 || text[0].unicode() > 0x7F)
            return Fail(n, key, QStringLiteral("a board type is one character (\"D\")"));
        if (FindBoardType(text[0].unicode()) == nullptr)
            return Fail(n, key, QStringLiteral("%1 is no board type").arg(text));
        out = char(text[0].unicode());
        return true;
    }

    bool Controller(const QString& name, const toml::node& n, FleetController& c) {
        const QString key = QStringLiteral("controllers.") + name;
        // The name becomes a folder name in the backup repository, so it is checked before
        // anything else in the table.
        if (!IsSafeControllerName(name))
            return Fail(n, key,
                        QStringLiteral("a controller's name is letters, digits, '-', '_' and '.' "
                                       "(not first), at most 64"));
        const auto* t = n.as_table();
        if (t == nullptr)
            return Fail(n, key, QStringLiteral("a table [controllers.NAME] is expected"));
        c.name = name;
        bool havePort = false;
        // Keys that are absent leave their fields at the defaults of FleetController; only port is
        // required.
        for (const auto& [k, v] : *t) {
            const QString field = Utf8(k.str());
            const QString full = key + u'.' + field;
            bool ok = true;
            if (field == u"port") {
                ok = Port(v, full, c.port);
                havePort = true;
            } else if (field == u"speed") {
                ok = Speed(v, full, c.speed);
            } else if (field == u"notes") {
                ok = Text(v, full, c.notes);
            } else if (field == u"board-type") {
                ok = BoardType(v, full, c.boardType);
            } else {
                ok = Fail(v, full, QStringLiteral("unknown key (port, speed, notes, board-type)"));
            }
            if (!ok)
                return false;
        }
        if (!havePort)
            return Fail(n, key, QStringLiteral("port is missing"));
        return true;
    }

    bool Controllers(const toml::node& n, Fleet& fleet) {
        const auto* t = n.as_table();
        if (t == nullptr)
            return Fail(n, QStringLiteral("controllers"),
                        QStringLiteral("a table of controllers is expected"));
        // toml++ keeps a table sorted by key, so the fleet's order is by name and not by position
        // in the file. TOML refuses duplicate keys, so names are unique.
        for (const auto& [k, v] : *t) {
            FleetController c;
            if (!Controller(Utf8(k.str()), v, c))
                return false;
            fleet.controllers.push_back(std::move(c));
        }
        return true;
    }

    bool Top(const toml::table& root, Fleet& fleet) {
        bool haveControllers = false;
        for (const auto& [k, v] : root) {
            const QString key = Utf8(k.str());
            bool ok = true;
            if (key == u"author") {
                ok = Text(v, key, fleet.author);
            } else if (key == u"controllers") {
                ok = Controllers(v, fleet);
                haveControllers = true;
            } else {
                ok = Fail(v, key, QStringLiteral("unknown key (author, controllers)"));
            }
            if (!ok)
                return false;
        }
        // An empty controllers table gets the same error as a missing one. author may be left out.
        if (!haveControllers || fleet.controllers.empty()) {
            error = file + QStringLiteral(": no [controllers.NAME] table");
            return false;
        }
        return true;
    }
};

} // namespace

bool IsSafeControllerName(const QString& name) {
    // The first character may not be '-' or '.', which rules out "..", and 1 + 63 characters make
    // the limit of 64. "press-1.left" passes; "a/b" and an empty name do not. The expression is
    // anchored, so the whole name has to match.
    static const QRegularExpression kName(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}")));
    return kName.match(name).hasMatch();
}

FleetReadResult ParseFleet(const QByteArray& text, const QString& fileName) {
    FleetReadResult r;
    toml::table root;
    try {
        // toml++ throws on a syntax error, and the catch turns that into the same file and line
        // form as the Reader's errors.
        root = toml::parse(std::string_view(text.constData(), size_t(text.size())));
    } catch (const toml::parse_error& e) {
        r.error = Where(fileName, e.source(), {}, QString::fromUtf8(e.what()));
        return r;
    }
    Reader reader{fileName, {}};
    Fleet fleet;
    if (!reader.Top(root, fleet)) {
        r.error = reader.error;
        return r;
    }
    // Reached only without errors, so a result holds either a fleet or an error text.
    r.fleet = std::move(fleet);
    return r;
}

FleetReadResult ReadFleetFile(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("%1: cannot be read").arg(path)};
    // Asking for one byte over the limit shows that a file is too large without loading it whole:
    // a 5 MiB file gives 1048577 bytes and is refused.
    const QByteArray bytes = f.read(kMaxFleetFileBytes + 1);
    if (bytes.size() > kMaxFleetFileBytes)
        return {std::nullopt, QStringLiteral("%1: larger than a fleet file can be").arg(path)};
    return ParseFleet(bytes, path);
}

// Names are compared exactly, with case. The pointer refers into fleet.controllers, so it holds
// only while that vector exists unchanged; an unknown name gives null.
const FleetController* FindController(const Fleet& fleet, const QString& name) {
    for (const FleetController& c : fleet.controllers)
        if (c.name == name)
            return &c;
    return nullptr;
}

} // namespace quarvelta
