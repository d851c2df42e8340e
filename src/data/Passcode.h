#pragma once
// Edit > Color Control Passcode: a new colour-control passcode into the controller's W1298.
namespace quarvelta {

class Prompts;
class RSComm;

inline constexpr const char* kPasscodeAddress = "W1298";

// Asks for the new passcode in a masked input box and writes it. Cancel or an empty answer
// writes nothing; so does CommError. The passcode is a whole number 0..65535 typed as digits:
// a text the link would read as another number ("12.5" as 125) is refused with the link's own
// message instead of setting a passcode nobody typed. The passcode itself is never shown,
// logged or kept.
void ChangeColorControlPasscode(RSComm& link, Prompts& prompts);

} // namespace quarvelta
