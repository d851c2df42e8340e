#pragma once
// What a window of the tool is given instead of the main window: the link, the shared state,
// the platform behind the tool and the few shell routines a window calls. The main window
// implements it; a window test implements it over a simulated board without any main window.
class QDialog;

namespace quarvelta {

class FileDialogs;
class LinkScheduler;
class Prompts;
class RSComm;
class modReport;
class modUtility;

class ShellContext {
public:
    virtual ~ShellContext() = default;

    virtual RSComm& Link() = 0;
    // Who gets the link on each pass of the event loop: every timed request goes through it.
    virtual LinkScheduler& Scheduler() = 0;
    virtual modUtility& Utility() = 0;
    virtual modReport& Report() = 0;
    virtual Prompts& UserPrompts() = 0;
    virtual FileDialogs& Dialogs() = 0;

    // Applies OnlineMode to the link (opens or closes it) and to the display.
    virtual void SetCommMode() = 0;
    // The switch-to-online prompt: false when the caller's command ends.
    virtual bool SwitchToOnline() = 0;
    // Shows a dialog modally with the open child window's refresh held, so that the dialog's
    // own work has the link to itself.
    virtual int RunModal(QDialog& dialog) = 0;
};

} // namespace quarvelta
