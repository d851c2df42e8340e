#include "support/ScriptedPrompts.h"

namespace quarvelta::test {

PromptAnswer ScriptedPrompts::Ask(const QString& text, const QString& title, PromptIcon icon,
                                  PromptButtons buttons) {
    mShown.push_back({text, title, icon, buttons});
    if (mOnShow)
        mOnShow(mShown.back());
    if (!mAnswers.empty()) {
        const PromptAnswer a = mAnswers.front();
        mAnswers.pop_front();
        return a;
    }
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

std::optional<QString> ScriptedPrompts::Input(const QString& prompt, const QString& title,
                                              const QString&) {
    mShown.push_back({prompt, title, PromptIcon::None, PromptButtons::OkCancel});
    if (mInputs.empty())
        return std::nullopt;
    auto v = mInputs.front();
    mInputs.pop_front();
    return v;
}

std::optional<QString> ScriptedPrompts::InputSecret(const QString& prompt, const QString& title) {
    ++mSecretInputs;
    return Input(prompt, title, QString());
}

} // namespace quarvelta::test
