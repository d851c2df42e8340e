#pragma once
// The bases of the self-refreshing windows. A window derives from one of them, overrides the
// RefreshClient steps, and gets its refresh cycle for free: the driver is owned by the window
// (it dies with it), the cycle starts when the window is first shown (a child window is also
// maximized inside the main window first), and a communication error takes the whole tool
// offline through the shell's SetCommMode.
//
//   class frmSomething final : public RefreshingWindow {
//       Q_OBJECT
//   public:
//       explicit frmSomething(ShellContext& shell) : RefreshingWindow(shell) { ... }
//   private:
//       void PrepareOnline() override; void PrepareOffline() override;
//       int OnlineStepCount() override; bool RefreshOnlineStep(int step) override; // one request
//       void RefreshOffline() override;
//   };
//   // registered in frmMDIMain's window table: [](ShellContext& s) { return new frmSomething(s); }
#include "ui/RefreshDriver.h"
#include "ui/ShellContext.h"

#include <QDialog>
#include <QWidget>

namespace quarvelta {

// A child window of the main window (one of the Window menu's). Its access keys win over the
// main window's menu bar while the focus is in it (OwnAccessKeys).
class RefreshingWindow : public QWidget, protected RefreshClient {
    Q_OBJECT
public:
    RefreshDriver& Refresh() { return *mRefresh; }
    ShellContext& Shell() { return mShell; }

protected:
    explicit RefreshingWindow(ShellContext& shell, QWidget* parent = nullptr);
    // Activation: maximized inside the main window, and the cycle starts (once).
    void showEvent(QShowEvent* event) override;

private:
    ShellContext& mShell;
    RefreshDriver* mRefresh; // a child of this window
};

// A modal window with a refresh cycle of its own (the main window's timer keeps running).
class RefreshingDialog : public QDialog, protected RefreshClient {
    Q_OBJECT
public:
    RefreshDriver& Refresh() { return *mRefresh; }
    ShellContext& Shell() { return mShell; }

protected:
    explicit RefreshingDialog(ShellContext& shell, QWidget* parent = nullptr);
    void showEvent(QShowEvent* event) override;

private:
    ShellContext& mShell;
    RefreshDriver* mRefresh;
};

// Runs a dialog modally with the refresh cycles of a window (and its children) held, so that
// the dialog's own work has the link to itself. held may be null or go while the dialog runs.
int ExecHoldingRefresh(QWidget* held, QDialog& dialog);

} // namespace quarvelta
