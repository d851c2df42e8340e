#pragma once
// View > Trend: the Trend window beside the main window, one at a time.
#include <QStringList>

namespace quarvelta {

class frmMDIMain;
class frmTrend;

// Opens the Trend window, or brings the open one to the front.
void ShowTrend(frmMDIMain& main);
// The same, following the addresses as if typed into its Address field (--trend).
void ShowTrendOf(frmMDIMain& main, const QStringList& addresses);
// The open Trend window, or nullptr.
frmTrend* OpenTrend(const frmMDIMain& main);

} // namespace quarvelta
