#pragma once
#include "link/Prompts.h"

#include <QTextStream>

namespace quarvelta::cli {

// The tool's message boxes on a terminal. Messages go to stderr. Questions are asked when
// there is someone to answer (stdin is a terminal); otherwise a script must never hang, so
// communication prompts are answered Cancel and confirmations No (Yes with --yes).
class TerminalPrompts final : public Prompts {
public:
    TerminalPrompts(QTextStream& in, QTextStream& err, bool interactive, bool assumeYes)
        : mIn(in), mErr(err), mInteractive(interactive), mAssumeYes(assumeYes) {}

    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;

private:
    PromptAnswer Unattended(PromptButtons buttons) const;
    PromptAnswer AskTerminal(PromptButtons buttons);

    QTextStream& mIn;
    QTextStream& mErr;
    bool mInteractive;
    bool mAssumeYes;
};

// A message text as terminal lines: the system's "\r\n" and "\r" become "\n".
QString TerminalText(const QString& text);

} // namespace quarvelta::cli
