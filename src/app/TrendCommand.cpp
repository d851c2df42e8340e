/*
 * Finds the Trend window among the main window's direct children instead of storing a pointer, so
 * a deleted window is simply not found and the next call makes another.
 */
#include "app/TrendCommand.h"

#include "app/frmMDIMain.h"
#include "windows/frmTrend.h"

#include <QStringList>

#include <algorithm>

namespace quarvelta {

frmTrend* OpenTrend(const frmMDIMain& main) {
    return main.findChild<frmTrend*>(QString(), Qt::FindDirectChildrenOnly);
}

void ShowTrend(frmMDIMain& main) {
    if (main.IsShutDown())
        return;
    frmTrend* trend = OpenTrend(main);
    if (trend == nullptr) {
        trend = new frmTrend(main, &main);
        // Over the lower part of the main window, so that the child window's top stays in view.
        const QRect m = main.geometry();
        // With a main window 1024 wide, the width is at most 984, leaving 20 on either side.
        trend->resize(std::min(trend->width(), m.width() - 40), trend->height());
        trend->move(m.left() + 20, std::max(m.top(), m.bottom() - trend->height() - 40));
    }
    trend->show();
    trend->raise();
    trend->activateWindow();
}

void ShowTrendOf(frmMDIMain& main, const QStringList& addresses) {
    ShowTrend(main);
    // Looked up again because ShowTrend opens nothing after shutdown.
    if (frmTrend* trend = OpenTrend(main))
        for (const QString& a : addresses)
            trend->AddValue({a, a}, true);
}

} // namespace quarvelta
