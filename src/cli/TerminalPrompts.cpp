/*
 * Prints each message or question to the error stream and settles its answer. Ask returns at once
 * for a plain OK message; otherwise a requested stop is considered first, then --yes, then a reply
 * from the terminal, and last the unattended answer. An answer chosen without asking is followed
 * by a line that names it and the reason. Input follows the same order but does not look at --yes,
 * since a flag cannot supply a text.
 */
#include "cli/TerminalPrompts.h"

#include "cli/CliStop.h"

#include <QList>

namespace quarvelta::cli {
namespace {

struct Choice {
    QChar key;
    PromptAnswer answer;
    const char* word;
};

// Within each button set the keys differ, so one letter is enough to pick an answer. A new choice
// must keep that, and its key must be lower case because replies are lowered before they are
// compared.
QList<Choice> ChoicesOf(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return {{u'o', PromptAnswer::Ok, "OK"}};
    case PromptButtons::OkCancel:
        return {{u'o', PromptAnswer::Ok, "OK"}, {u'c', PromptAnswer::Cancel, "Cancel"}};
    case PromptButtons::YesNo:
        return {{u'y', PromptAnswer::Yes, "Yes"}, {u'n', PromptAnswer::No, "No"}};
    case PromptButtons::YesNoCancel:
        return {{u'y', PromptAnswer::Yes, "Yes"},
                {u'n', PromptAnswer::No, "No"},
                {u'c', PromptAnswer::Cancel, "Cancel"}};
    case PromptButtons::RetryCancel:
        return {{u'r', PromptAnswer::Retry, "Retry"}, {u'c', PromptAnswer::Cancel, "Cancel"}};
    }
    return {};
}

// The result points to a string literal, so it stays valid after the temporary list is gone.
const char* WordOf(PromptButtons buttons, PromptAnswer a) {
    for (const Choice& c : ChoicesOf(buttons))
        if (c.answer == a)
            return c.word;
    return "";
}

} // namespace

QString TerminalText(const QString& text) {
    QString t = text;
    // The pairs must go first: if single "\r" were replaced before them, "a\r\nb" would become
    // "a\n\nb", with an extra empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// Without anyone to ask, the answer that changes nothing (and ends a communication retry).
PromptAnswer TerminalPrompts::Unattended(PromptButtons buttons) const {
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
    case PromptButtons::RetryCancel:
        return PromptAnswer::Cancel;
    }
    return PromptAnswer::Cancel;
}

PromptAnswer TerminalPrompts::AskTerminal(PromptButtons buttons) {
    const QList<Choice> choices = ChoicesOf(buttons);
    QStringList words, keys;
    for (const Choice& c : choices) {
        words << QLatin1String(c.word);
        keys << c.key;
    }
    for (;;) {
        mErr << words.join(QStringLiteral(" / ")) << "? [" << keys.join(u'/') << "] ";
        // The question does not end its line, so it is flushed explicitly to be visible before the
        // read blocks.
        mErr.flush();
        QString line;
        if (!mIn.readLineInto(&line)) {
            mErr << '\n';
            return Unattended(buttons); // end of input: nobody is there any more
        }
        line = line.trimmed().toLower();
        // The first letter alone decides: for Yes / No, "nope" counts as No, while "maybe" or an
        // empty line matches nothing and the question is printed again.
        for (const Choice& c : choices)
            if (!line.isEmpty() &&
                (line == QString::fromLatin1(c.word).toLower() || line[0] == c.key))
                return c.answer;
    }
}

PromptAnswer TerminalPrompts::Ask(const QString& text, const QString& title, PromptIcon,
                                  PromptButtons buttons) {
    mErr << title << '\n' << TerminalText(text) << '\n';
    PromptAnswer a = PromptAnswer::Ok;
    const char* why = nullptr;
    if (buttons == PromptButtons::Ok) {
        mErr.flush();
        return PromptAnswer::Ok;
    }
    if (StopRequested()) {
        // The command is stopping: nobody is kept waiting, and nothing more is begun.
        a = Unattended(buttons);
        why = "stopping";
    } else if (mAssumeYes && buttons != PromptButtons::RetryCancel) {
        // Retry prompts never get here: Yes is not among their answers, and they fall through to
        // the terminal or to Cancel.
        a = buttons == PromptButtons::OkCancel ? PromptAnswer::Ok : PromptAnswer::Yes;
        why = "--yes";
    } else if (mInteractive) {
        return AskTerminal(buttons);
    } else {
        a = Unattended(buttons);
        why = "no terminal to ask";
    }
    mErr << "(answered " << WordOf(buttons, a) << ": " << why << ")\n";
    mErr.flush();
    return a;
}

std::optional<QString> TerminalPrompts::Input(const QString& prompt, const QString& title,
                                              const QString& defaultText) {
    mErr << title << '\n' << TerminalText(prompt) << '\n';
    if (StopRequested()) {
        mErr << "(cancelled: stopping)\n";
        mErr.flush();
        return std::nullopt;
    }
    if (!mInteractive) {
        mErr << "(cancelled: no terminal to ask)\n";
        mErr.flush();
        return std::nullopt;
    }
    mErr << '[' << defaultText << "] ";
    mErr.flush();
    QString line;
    if (!mIn.readLineInto(&line))
        return std::nullopt;
    // An empty line accepts the default, whereas end of input above cancels. The reply is not
    // trimmed, so a line of blanks is returned as typed.
    return line.isEmpty() ? defaultText : line;
}

} // namespace quarvelta::cli
