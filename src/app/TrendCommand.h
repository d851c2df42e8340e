#pragma once
// View > Trend: the Trend window beside the main window, one at a time.
namespace quarvelta {

class frmMDIMain;
class frmTrend;

// Opens the Trend window, or brings the open one to the front.
void ShowTrend(frmMDIMain& main);
// The open Trend window, or nullptr.
frmTrend* OpenTrend(const frmMDIMain& main);

} // namespace quarvelta
