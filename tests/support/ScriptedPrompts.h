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
    };

    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons) override;
    std::optional<QString> Input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    // Answers from the same script as Input; counted apart so a test can tell masked input.
    std::optional<QString> InputSecret(const QString& prompt, const QString& title) override;
    int SecretInputs() const { return mSecretInputs; }

    void Answer(PromptAnswer a) { mAnswers.push_back(a); }
    void AnswerInput(std::optional<QString> v) { mInputs.push_back(std::move(v)); }
    // Runs while a message is shown (e.g. to advance a fake clock as a user takes time).
    void OnShow(std::function<void(const Shown&)> f) { mOnShow = std::move(f); }

    const std::vector<Shown>& Messages() const { return mShown; }
    const Shown& Last() const { return mShown.back(); }
    void Clear() { mShown.clear(); }

private:
    std::deque<PromptAnswer> mAnswers;
    std::deque<std::optional<QString>> mInputs;
    std::vector<Shown> mShown;
    std::function<void(const Shown&)> mOnShow;
    int mSecretInputs = 0;
};

} // namespace quarvelta::test
