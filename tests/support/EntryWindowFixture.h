#pragma once
// A window with entry fields on a simulated board, without a main window: the link, shared
// state and scripted platform of the test (TestShell), the window shown and active so that
// focus and key events reach its fields, and the waits that the fields' later turns need.
//
//   class MyWindowTest : public EntryWindowFixture<frmSomething> {};
//   TEST_F(MyWindowTest, ...) { ShowOnline(); ... Settle(); Pass(); ... }
//
// The window class has Fields() (its EntryFieldBinding) and Refresh() (RefreshingWindow).
#include "report/modReport.h"
#include "shell/modUtility.h"
#include "support/LinkFixture.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestShell.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace quarvelta::test {

template <class Window> class EntryWindowFixture : public LinkFixture {
protected:
    EntryWindowFixture() : shell(link, port, u, report, prompts, dialogs) { u.InitDataSets(); }
    ~EntryWindowFixture() override {
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window shown, active, with its first pass done; messages so far forgotten.
    void Show() {
        window = new Window(shell);
        shell.window = window;
        window->resize(900, 500);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        Pass();
        prompts.Clear();
    }
    // The same online, with the traffic so far forgotten.
    void ShowOnline() {
        Open();
        Show();
        board.ClearTraffic();
    }

    // Until the fields' work of the coming turns (a refusal's message, the hold on the refresh
    // and the lost-focus run at its end) is done.
    void Settle() {
        RunUntil(
            [this] { return !window->Fields().RefusalPending() && !window->Fields().Holding(); });
    }
    // A refresh pass, once the fields' hold on the refresh has ended.
    void Pass() {
        Settle();
        RunPass(window->Refresh());
    }

    template <class T> T* Control(const QString& name) const {
        T* w = window->template findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    TestShell shell;
    QPointer<Window> window;
};

} // namespace quarvelta::test
