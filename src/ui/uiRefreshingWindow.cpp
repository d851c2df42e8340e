/*
 * Starts a window's refresh cycle the first time it is shown, and holds running cycles while a
 * modal dialog executes. Both bases build their driver through Provided, then leave it to
 * showEvent to start it.
 */
#include "ui/uiRefreshingWindow.h"

#include "ui/LinkScheduler.h"
#include "ui/uiAccessKeys.h"
#include "ui/uiUtility.h"

#include <QPointer>

namespace quarvelta {

namespace {

// The window's runners (its refresh driver's among them) and entry fields find the shell's
// scheduler from the window.
QObject& Provided(ShellContext& shell, QObject& window) {
    // Runs while the driver's constructor arguments are evaluated, so the window carries the
    // scheduler before the driver is built.
    shell.Scheduler().Provide(window);
    return window;
}

} // namespace

RefreshingWindow::RefreshingWindow(ShellContext& shell, QWidget* parent)
    : QWidget(parent), mShell(shell),
      mRefresh(new RefreshDriver(
          *this, shell.Link(), [&shell] { shell.SetCommMode(); }, Provided(shell, *this))) {
    setAttribute(Qt::WA_DeleteOnClose);
    new OwnAccessKeys(*this); // its own keys before the main window's menus
}

void RefreshingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A later show finds the cycle active and neither maximizes the window again nor restarts it.
    if (mRefresh->Active())
        return;
    MaximizeInMainWindow(*this);
    mRefresh->Start();
}

RefreshingDialog::RefreshingDialog(ShellContext& shell, QWidget* parent)
    : QDialog(parent), mShell(shell),
      mRefresh(new RefreshDriver(
          *this, shell.Link(), [&shell] { shell.SetCommMode(); }, Provided(shell, *this))) {}

void RefreshingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!mRefresh->Active())
        mRefresh->Start();
}

int ExecHoldingRefresh(QWidget* held, QDialog& dialog) {
    // dialog.exec() runs an event loop in which held and its drivers can be deleted; a QPointer
    // then reads null and is skipped.
    QList<QPointer<RefreshDriver>> drivers;
    if (held != nullptr)
        for (RefreshDriver* d : held->findChildren<RefreshDriver*>()) {
            d->Pause();
            drivers.push_back(d);
        }
    const int result = dialog.exec();
    for (const QPointer<RefreshDriver>& d : drivers)
        if (!d.isNull())
            d->Resume();
    return result;
}

} // namespace quarvelta
