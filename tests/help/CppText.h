#pragma once
// Reading C++ source text just far enough to find calls and their literals, and the text a reader
// sees of a shown message or an HTML page.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace quarvelta::help {

// Decodes the body of a C++ string literal (between the quotes).
QString DecodeLiteral(const QString& body);
// The worded pieces of a shown text: cut at placeholders and line breaks, trimmed, without the
// pieces that carry no letters.
QStringList SplitFragments(const QString& text);
// The text of an HTML page as a reader sees it: tags dropped, entities decoded, whitespace
// collapsed.
QString VisibleText(const QString& html);

bool IsIdentStart(QChar c);
bool IsIdent(QChar c);
// The source with comments blanked out (line breaks kept, so positions and lines stay).
QString StripComments(const QString& s);

enum class Kind { String, Ident, Number, Punct };
struct Token {
    Kind kind;
    QString text; // a string token holds the decoded literal
    qsizetype pos;
};
// The tokens of s, whose first character is at base in its file.
std::vector<Token> Tokenize(const QString& s, qsizetype base);

// Position just after the bracket or literal that starts at s[open].
qsizetype SkipBracket(const QString& s, qsizetype open);
// The end of the expression starting at from: the ';', ',' or closing bracket at depth 0.
qsizetype ExpressionEnd(const QString& s, qsizetype from, bool stopAtComma);
// The arguments of the call whose '(' is at s[open], as [start, end) ranges.
std::vector<std::pair<qsizetype, qsizetype>> Arguments(const QString& s, qsizetype open);
// Whether the name at s[pos] followed by the '(' at s[open] is a call (not a definition or a
// declaration).
bool IsCall(const QString& s, qsizetype pos, qsizetype open);

} // namespace quarvelta::help
