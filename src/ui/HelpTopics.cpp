/*
 * Ties the windows of the tool to their places in the manual through one constant table, keyed by
 * objectName. One function hands out the whole table, the other looks up a single window in it.
 */
#include "ui/HelpTopics.h"

namespace quarvelta {
namespace {

constexpr HelpTopic kTopics[] = {
    {"frmMDIMain", "QUARVELTA.html"}, // the main window itself: the contents
    {"frmMain", "main-display.html"},
    {"frmSetup", "setup-parameters.html"},
    {"frmData", "shift-data.html"},
    {"frmColorControl", "color-control.html"},
    {"frmDisplayIO", "io-states.html"},
    {"frmLabelRange", "data-transfer.html#label-range"},
    {"frmProcessing", "data-transfer.html#progress"},
    {"frmCompare", "compare-with-controller.html"},
    {"frmOpenBackup", "backing-up-a-plant.html#open"},
    {"frmSetupComm", "comm-port-settings.html"},
    {"frmDownloadProg", "program-download.html#progress"},
    {"frmTargetBoard", "target-board-interface.html"},
    {"frmLinkMonitor", "when-the-board-does-not-answer.html#monitor"},
    {"frmTrend", "trend.html"},
    {"frmChangeJournal", "change-journal.html"},
    {"frmReportSetup", "reports.html#setup"},
    {"frmPrintPreview", "reports.html#preview"},
    {"frmWaitDisplay", "reports.html#print"},
    {"frmAbout", "about-and-passcode.html#about"},
    // The passcode is the one thing the tool asks for in an input box.
    {"InputBox", "about-and-passcode.html#passcode"},
};

} // namespace

// The span views static data, so it and the strings in it stay valid for the whole run.
std::span<const HelpTopic> WindowHelpTopics() {
    return kTopics;
}

// The name must match exactly, including case, and the first matching row wins: "frmTrend" gives
// "trend.html", "frmtrend" gives an empty string.
QString HelpTopicOf(const QString& window) {
    for (const HelpTopic& t : kTopics)
        if (window == QLatin1String(t.window))
            return QString::fromLatin1(t.page);
    return {};
}

} // namespace quarvelta
