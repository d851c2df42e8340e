#pragma once
#include "link/Prompts.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace quarvelta::test {

// A Prompts that records every message and answers from a script; when the script is empty it
// answers Cancel (Retry/Cancel), No (Yes/No...), or Ok.
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        QString text, title;
        PromptIcon icon;
        PromptButtons buttons;
        QString offer{}, checkBox{}; // a question's extras, as shown
        bool checked = false;
    };

    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    // Answers from the same script as Input; counted apart so a test can tell masked input.
    std::optional<QString> InputSecret(const QString& prompt, const QString& title) override;
    int SecretInputs() const { return mSecretInputs; }
    // Takes the next extras script, if any, else answers as Ask.
    PromptAnswer AskWithExtras(const QString& text, const QString& title, PromptIcon icon,
                               PromptButtons buttons, Extras& extras) override;

    void Answer(PromptAnswer a) { mAnswers.push_back(a); }
    void AnswerInput(std::optional<QString> v) { mInputs.push_back(std::move(v)); }
    // For the next question with extras: press its offer (no answer is used up), or set its
    // check box before the answer of the script is given.
    void TakeOffer() { mExtras.push_back({true, std::nullopt}); }
    void SetCheckBox(bool checked) { mExtras.push_back({false, checked}); }
    // Runs while a message is shown (e.g. to advance a fake clock as a user takes time).
    void OnShow(std::function<void(const Shown&)> f) { mOnShow = std::move(f); }

    const std::vector<Shown>& Messages() const { return mShown; }
    const Shown& Last() const { return mShown.back(); }
    void Clear() { mShown.clear(); }

private:
    std::deque<PromptAnswer> mAnswers;
    std::deque<std::optional<QString>> mInputs;
    struct ExtrasScript {
        bool takeOffer;
        std::optional<bool> check;
    };
    std::deque<ExtrasScript> mExtras;
    std::vector<Shown> mShown;
    std::function<void(const Shown&)> mOnShow;
    int mSecretInputs = 0;
};

} // namespace quarvelta::test
