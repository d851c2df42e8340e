#pragma once
#include "link/Prompts.h"

class QWidget;

namespace quarvelta {

// Message boxes and the input box on screen. The texts carry the system's own line breaks
// ("\r" or "\r\n"); they are shown as line breaks.
class QtPrompts final : public Prompts {
public:
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons) override;
    // The offer is a button of its own (objectName "cmdOffer"), the check box sits below the
    // text ("chkExtra").
    PromptAnswer AskWithExtras(const QString& text, const QString& title, PromptIcon icon,
                               PromptButtons buttons, Extras& extras) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    std::optional<QString> InputSecret(const QString& prompt, const QString& title) override;

    // Boxes are centred on this window when it is set (the main window), else on the screen.
    void SetParentWindow(QWidget* w) { mParent = w; }

    // "\r\n" and lone "\r" become "\n".
    static QString DisplayText(const QString& text);

private:
    QWidget* Parent() const;
    QWidget* mParent = nullptr;
};

} // namespace quarvelta
