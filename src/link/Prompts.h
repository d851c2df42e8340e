#pragma once
#include <QString>
#include <optional>

namespace quarvelta {

enum class PromptIcon { None, Information, Question, Warning, Error };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

// Every message box and input box of the tool goes through this interface. Texts keep the
// system's own line breaks ("\r" or "\r\n"); the implementation shows them as line breaks.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon,
                             PromptButtons buttons) = 0;
    // An input box; no value when the user cancels.
    virtual std::optional<QString> Input(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
    // An input box that shows what is typed as masked characters, empty at first; no value
    // when the user cancels. What is typed is never shown, recorded or logged. A platform that
    // cannot hide the typing answers as if the user had cancelled.
    virtual std::optional<QString> InputSecret(const QString& /*prompt*/,
                                               const QString& /*title*/) {
        return std::nullopt;
    }

    void Tell(const QString& text, const QString& title, PromptIcon icon) {
        Ask(text, title, icon, PromptButtons::Ok);
    }

    // What a question may carry beside its buttons: one more button that offers something
    // else (its caption; pressing it closes the box with offerTaken set), and a check box
    // (its caption; checked is its state when the box opens and when it closes).
    struct Extras {
        QString offer;
        QString checkBox;
        bool checked = false;
        bool offerTaken = false;
    };
    // The default shows the plain question: no offer is taken and the check box keeps its
    // state.
    virtual PromptAnswer AskWithExtras(const QString& text, const QString& title, PromptIcon icon,
                                       PromptButtons buttons, Extras& extras) {
        extras.offerTaken = false;
        return Ask(text, title, icon, buttons);
    }
};

} // namespace quarvelta
