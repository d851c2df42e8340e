#pragma once
// A ShellContext for window tests: a window runs on the link, state and scripted platform of
// the test without any main window. SetCommMode opens or closes the link as the main window
// does and counts its calls; RunModal holds the refresh of the window under test.
#include "data/DataTransfer.h"
#include "link/RSComm.h"
#include "ui/LinkScheduler.h"
#include "ui/RefreshDriver.h"
#include "ui/ShellContext.h"
#include "ui/uiRefreshingWindow.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace quarvelta::test {

class TestShell final : public ShellContext {
public:
    TestShell(RSComm& link, SerialPort& port, modUtility& u, modReport& report, Prompts& prompts,
              FileDialogs& dialogs)
        : mLink(link), mPort(port), mU(u), mReport(report), mPrompts(prompts), mDialogs(dialogs),
          mScheduler(link) {}

    RSComm& Link() override { return mLink; }
    LinkScheduler& Scheduler() override { return mScheduler; }
    modUtility& Utility() override { return mU; }
    modReport& Report() override { return mReport; }
    Prompts& UserPrompts() override { return mPrompts; }
    FileDialogs& Dialogs() override { return mDialogs; }

    void SetCommMode() override {
        ++setCommModeCalls;
        if (mLink.OnlineMode)
            mLink.OpenRSComm(mPort);
        else
            mLink.CloseRSComm();
        if (mLink.CommError)
            mLink.OnlineMode = false;
    }
    bool SwitchToOnline() override {
        if (mLink.OnlineMode)
            return true;
        if (!AskSwitchOnline(mPrompts))
            return false;
        mLink.OnlineMode = true;
        SetCommMode();
        return true;
    }
    int RunModal(QDialog& dialog) override { return ExecHoldingRefresh(window, dialog); }

    int setCommModeCalls = 0;
    QPointer<QWidget> window; // the window whose refresh RunModal holds

private:
    RSComm& mLink;
    SerialPort& mPort;
    modUtility& mU;
    modReport& mReport;
    Prompts& mPrompts;
    FileDialogs& mDialogs;
    LinkScheduler mScheduler;
};

} // namespace quarvelta::test
