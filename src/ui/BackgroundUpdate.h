#pragma once
// The background update of the main window's 500 ms timer: the alarm byte read while online and
// the system message and status-bar text composed from it.
#include "data/IOStates.h"

#include <QString>

namespace quarvelta {

class RSComm;
class modUtility;

struct SystemStatus {
    QString message; // the multi-line system message (gSystemMessage)
    QString panel;   // the text of the status bar's STATUS panel
};

// The texts for a mode, communication error and alarm byte (bit d: ductor d + 1 faulty).
SystemStatus ComposeSystemStatus(bool online, bool commError, int alarmBits);

inline constexpr const char* kAlarmResetAddress = "F123";

// One tick: reads the alarm byte while online (not while CommError is set), stores the message
// in gSystemMessage and returns the panel text. Nothing, and no request, while another link
// operation (or one of its prompts) is in progress: the texts stay as they are.
bool BackgroundTick(RSComm& link, modUtility& u, QString* panelText);

} // namespace quarvelta
