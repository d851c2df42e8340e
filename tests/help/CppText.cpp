/*
 * Reads C++ source by scanning characters, and reduces literals and HTML pages to the plain words
 * a reader sees. Positions tie the scanners together: StripComments keeps the length of the text,
 * so offsets from Tokenize, SkipBracket, ExpressionEnd and Arguments still point into the same
 * source. Comments must be stripped first, because the other scanners take a quote or bracket in a
 * comment for code. DecodeLiteral and SplitFragments cut a literal into worded pieces, and
 * VisibleText brings a page to the same single-spaced form, so the two can be compared.
 */
#include "CppText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>

namespace quarvelta::help {

bool IsIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool IsIdent(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Scans s and writes only to the copy, so blanking never changes what the scan sees. Literals are
// passed over, which keeps a // inside quotes from counting as a comment.
QString StripComments(const QString& s) {
    QString out = s;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == u'\\')
                    ++i;
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
            for (; i < s.size() && s[i] != u'\n'; ++i)
                out[i] = u' ';
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            for (; i + 1 < s.size() && !(s[i] == u'*' && s[i + 1] == u'/'); ++i)
                if (s[i] != u'\n')
                    out[i] = u' ';
            // The loop stopped before the closing pair, which is blanked here. In a comment that
            // never closes, i is the last character and the guard keeps the second write inside
            // the string.
            out[i] = u' ';
            if (i + 1 < s.size())
                out[i + 1] = u' ';
            ++i;
        }
    }
    return out;
}

std::vector<Token> Tokenize(const QString& s, qsizetype base) {
    std::vector<Token> t;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            const qsizetype start = ++i;
            for (; i < s.size() && s[i] != u'"'; ++i)
                if (s[i] == u'\\')
                    ++i;
            t.push_back({Kind::String, DecodeLiteral(s.mid(start, i - start)), base + start});
            ++i;
        } else if (c == u'\'') {
            for (++i; i < s.size() && s[i] != u'\''; ++i)
                if (s[i] == u'\\')
                    ++i;
            ++i;
            t.push_back({Kind::Number, QString(), base + i});
        } else if (IsIdentStart(c)) {
            const qsizetype start = i;
            while (i < s.size() && IsIdent(s[i]))
                ++i;
            const QString word = s.mid(start, i - start);
            // u"..." and u8"..." are literals, not names.
            if (i < s.size() && s[i] == u'"' && (word == u"u" || word == u"u8" || word == u"L"))
                continue;
            t.push_back({Kind::Ident, word, base + start});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < s.size() && (IsIdent(s[i]) || s[i] == u'.'))
                ++i;
            t.push_back({Kind::Number, s.mid(start, i - start), base + start});
        } else {
            const QString two = s.mid(i, 2);
            const int n = (two == u"->" || two == u"::" || two == u"<<") ? 2 : 1;
            t.push_back({Kind::Punct, s.mid(i, n), base + i});
            i += n;
        }
    }
    return t;
}

qsizetype SkipBracket(const QString& s, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == u'\\')
                    ++i;
            // At depth 0 the literal is itself what was opened, so its end is the answer. Deeper
            // down it is passed over, and the quoted bracket in `(a, ')')` does not count.
            if (depth == 0)
                return i + 1;
        } else if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if ((c == u')' || c == u'}' || c == u']') && --depth <= 0) {
            return i + 1;
        }
    }
    return s.size();
}

// Nested brackets and literals are jumped whole. With stopAtComma, `f(a, b), c` read from 0 skips
// the bracket from 1 to 7 and returns 7, the comma outside it.
qsizetype ExpressionEnd(const QString& s, qsizetype from, bool stopAtComma) {
    for (qsizetype i = from; i < s.size();) {
        const QChar c = s[i];
        if (c == u'(' || c == u'{' || c == u'[' || c == u'"' || c == u'\'')
            i = SkipBracket(s, i);
        else if (c == u';' || c == u')' || c == u'}' || c == u']' || (stopAtComma && c == u','))
            return i;
        else
            ++i;
    }
    return s.size();
}

std::vector<std::pair<qsizetype, qsizetype>> Arguments(const QString& s, qsizetype open) {
    std::vector<std::pair<qsizetype, qsizetype>> args;
    // For `(a, b)` with open at 0, SkipBracket gives 6 and close is 5, so the ranges are [1, 2)
    // and [3, 5); the second keeps its leading space. `()` gives no range.
    const qsizetype close = SkipBracket(s, open) - 1;
    for (qsizetype i = open + 1; i < close;) {
        const qsizetype end = std::min(ExpressionEnd(s, i, true), close);
        args.emplace_back(i, end);
        i = end + 1;
    }
    return args;
}

namespace {

QChar PreviousChar(const QString& s, qsizetype pos, qsizetype* at = nullptr) {
    qsizetype i = pos - 1;
    while (i >= 0 && s[i].isSpace())
        --i;
    if (at)
        *at = i;
    return i >= 0 ? s[i] : QChar();
}

} // namespace

bool IsCall(const QString& s, qsizetype pos, qsizetype open) {
    static const QRegularExpression definitionTail(
        QStringLiteral("^\\s*(const\\b|override\\b|noexcept\\b|\\{|->)"));
    if (definitionTail.match(s.mid(SkipBracket(s, open), 40)).hasMatch())
        return false;
    qsizetype at = 0;
    const QChar p = PreviousChar(s, pos, &at);
    if (p == u'.' || (p == u'>' && at > 0 && s[at - 1] == u'-'))
        return true;
    // A word before the name is taken for a type, as in `void End(`, and makes this a declaration;
    // after return, else or case it is a call.
    if (IsIdent(p)) {
        qsizetype b = at;
        while (b > 0 && IsIdent(s[b - 1]))
            --b;
        const QString word = s.mid(b, at - b + 1);
        return word == u"return" || word == u"else" || word == u"case";
    }
    return p.isNull() || QStringLiteral(";{}(),=!?:|&").contains(p);
}

QString DecodeLiteral(const QString& body) {
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const QChar e = body[++i];
        if (e == u'n')
            out += u'\n';
        else if (e == u'r')
            out += u'\r';
        else if (e == u't')
            out += u'\t';
        else if (e == u'x') {
            // A byte value (a terminal code, a byte-order mark): never part of a word.
            const qsizetype from = i + 1;
            while (i + 1 < body.size() && std::isxdigit(body[i + 1].unicode()))
                ++i;
            // A terminal control sequence (ESC [ ... letter) is not shown either.
            if (body.mid(from, i + 1 - from).toInt(nullptr, 16) == 0x1b &&
                body.mid(i + 1, 1) == u"[") {
                while (i + 1 < body.size() && !body[i + 1].isLetter())
                    ++i;
                ++i;
            }
            // The tab stands for the byte because SplitFragments cuts at tabs: `\x1b[31mRed`
            // becomes a tab followed by `Red`.
            out += u'\t';
        } else
            out += e; // \" \\ \' stand for themselves
    }
    return out;
}

QStringList SplitFragments(const QString& text) {
    static const QRegularExpression cut(
        QStringLiteral("%[1-9]|%[-+ 0-9.]*l*[sdiucxXf]|[\\r\\n\\t]"));
    QStringList out;
    // `Cannot open %1: %2` is cut into `Cannot open`, `:` and an empty piece; only the first has
    // letters and is kept.
    for (const QString& piece : text.split(cut)) {
        const QString f = piece.simplified();
        if (std::any_of(f.begin(), f.end(), [](QChar c) { return c.isLetter(); }))
            out << f;
    }
    return out;
}

QString VisibleText(const QString& html) {
    QString s = html;
    // Scripts and styles go first, contents included; with their tags already gone, their code
    // would read as text.
    s.replace(QRegularExpression(QStringLiteral("<(script|style)\\b.*?</\\1>"),
                                 QRegularExpression::DotMatchesEverythingOption),
              QStringLiteral(" "));
    s.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""},   {"&#39;", "'"},
        {"&apos;", "'"}, {"&nbsp;", " "}, {"&hellip;", "..."}};
    for (const auto& [name, value] : kEntities)
        s.replace(QLatin1String(name), QLatin1String(value));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    // The search resumes after the character just written, so `&#38;#60;` ends as `&#60;` and is
    // not decoded twice.
    for (auto m = numeric.match(s); m.hasMatch(); m = numeric.match(s, m.capturedStart() + 1))
        s.replace(m.capturedStart(), m.capturedLength(),
                  QChar(m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16)));
    // Last, so that `&amp;lt;` ends as the text `&lt;` and not as `<`.
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s.simplified();
}

} // namespace quarvelta::help
