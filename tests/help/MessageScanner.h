#pragma once
// Finds the places in the tool's sources where a text reaches the user as a message and collects
// the fixed words of each text, so that a test can hold them against the manual.
//
// A call's text is an expression. Its fixed parts are string literals (adjacent ones joined,
// escapes decoded), `k...` constants defined elsewhere, and QString functions it calls (all
// literals of their bodies). ErrorMessageText(number, description) adds "Error Number = n" when
// the number is fixed. A text with no fixed words of its own is followed further: a local
// variable to what the function assigns to it or what a call writes into it (`Read(p, &error)`);
// a text parameter to the callers of the function (their arguments are scanned as calls of their
// own). Values inserted with .arg() or beside fixed words (file names, numbers, reasons of the
// system) stand for placeholders. Texts are cut into fragments at placeholders (%1, %s) and line
// breaks; fragments without letters are dropped. A message argument that still has no fixed words
// cannot be traced and is reported as such. Usage lines ("usage: ...") are left out.
#include "CppText.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace quarvelta::help {

struct SourceText {
    QString path; // relative to the source tree, with '/'
    QString text;
};

struct Fragment {
    QString text;
    QString from; // "literal", a constant's or a function's name
};

struct MessageCall {
    QString file;
    int line = 0;
    QString sink; // the function that shows the text: Tell, Ask, Err, fprintf, ...
    std::vector<Fragment> fragments;
    QStringList untraced; // message arguments (as written) that carry no fixed words
};

class MessageScanner {
public:
    explicit MessageScanner(std::vector<SourceText> sources);
    ~MessageScanner();
    MessageScanner(const MessageScanner&) = delete;
    MessageScanner& operator=(const MessageScanner&) = delete;

    std::vector<MessageCall> Calls() const;
    // The fragments of a named constant or function as seen from file; no value when the name is
    // defined nowhere.
    std::optional<std::vector<Fragment>> FragmentsOf(const QString& name,
                                                     const QString& file) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quarvelta::help
