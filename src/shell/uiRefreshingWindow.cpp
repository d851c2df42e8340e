/*
 * Starts a RefreshDriver the first time a window or dialog is shown and leaves a running one alone
 * on later show events.
 */
#include "shell/uiRefreshingWindow.h"

#include "shell/uiUtility.h"

namespace quarvelta {

RefreshingWindow::RefreshingWindow(ShellContext& shell, QWidget* parent)
    : QWidget(parent), mShell(shell),
      mRefresh(new RefreshDriver(
          *this, shell.Link(), [&shell] { shell.SetCommMode(); }, *this)) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void RefreshingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events recur, for instance when a hidden window is shown again; this test prevents a
    // second start and a second maximizing.
    if (mRefresh->Active())
        return;
    MaximizeInMainWindow(*this);
    mRefresh->Start();
}

RefreshingDialog::RefreshingDialog(ShellContext& shell, QWidget* parent)
    : QDialog(parent), mShell(shell),
      mRefresh(new RefreshDriver(
          *this, shell.Link(), [&shell] { shell.SetCommMode(); }, *this)) {}

void RefreshingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!mRefresh->Active())
        mRefresh->Start();
}

} // namespace quarvelta
