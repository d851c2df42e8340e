/*
 * Stands in for a user: messages and input requests are recorded first and then answered from the
 * front of a queue. For messages the OnShow callback runs in between, so it can still queue the
 * answer to the very question it sees. AskWithExtras takes the offer and the check box from a
 * queue of their own and, unless the offer is pressed, gets its answer through Ask.
 */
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

PromptAnswer ScriptedPrompts::AskWithExtras(const QString& text, const QString& title,
                                            PromptIcon icon, PromptButtons buttons,
                                            Extras& extras) {
    extras.offerTaken = false;
    ExtrasScript script{false, std::nullopt};
    // The entry is used up even when the question has no offer or check box, so it can't act on a
    // later one.
    if (!mExtras.empty()) {
        script = mExtras.front();
        mExtras.pop_front();
    }
    if (script.takeOffer && !extras.offer.isEmpty()) {
        mShown.push_back(
            {text, title, icon, buttons, extras.offer, extras.checkBox, extras.checked});
        if (mOnShow)
            mOnShow(mShown.back());
        extras.offerTaken = true;
        return PromptAnswer::No;
    }
    // Kept before the script changes the box: the record tells how the box was shown, not how it
    // was left.
    const bool shownChecked = extras.checked;
    if (script.check && !extras.checkBox.isEmpty())
        extras.checked = *script.check;
    const PromptAnswer a = Ask(text, title, icon, buttons);
    // Ask has just added this question's record, so back() is the one to complete.
    mShown.back().offer = extras.offer;
    mShown.back().checkBox = extras.checkBox;
    mShown.back().checked = shownChecked;
    return a;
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
