/*
 * Takes a passcode from a masked prompt to the controller in one pass: ask, trim, check the
 * digits, write. Each step that fails returns before the link is touched, and nothing is kept
 * afterwards.
 */
#include "data/Passcode.h"

#include "link/Prompts.h"
#include "link/RSComm.h"

#include <algorithm>

namespace quarvelta {

void ChangeColorControlPasscode(RSComm& link, Prompts& prompts) {
    const std::optional<QString> answer =
        prompts.InputSecret(QStringLiteral("Please Enter New Passcode (0-65535)"),
                            QStringLiteral("Color Control Passcode"));
    if (!answer)
        return;
    const QString passcode = answer->trimmed();
    if (passcode.isEmpty())
        return;
    // A sign, a point or an inner space is refused, and so are digits of other scripts, since the
    // test names 0 to 9 themselves.
    if (!std::all_of(passcode.begin(), passcode.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        prompts.Tell(QStringLiteral("Error:\rOnly Numerical Data Allowed."),
                     QStringLiteral("ENTRY ALERT"), PromptIcon::Error);
        return;
    }
    // The range is the write's own check (a word: 0..65535).
    if (!link.CommError)
        link.RSWrite(QString::fromLatin1(kPasscodeAddress), passcode);
}

} // namespace quarvelta
