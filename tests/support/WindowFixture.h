#pragma once
// A child window under test on a simulated board, without a main window: the link, shared
// state and scripted platform of the test (TestShell), the window shown and active so that
// focus and key events reach its fields, its controls by name, keys to the focused widget, a
// refresh pass once the fields' work of the coming turns is done, and the byte addresses a
// list of reads makes.
//
//   class MyWindowTest : public WindowFixture<frmSomething> {};
//   TEST_F(MyWindowTest, ...) { ShowOnline(); ... Settle(); Pass(); ... }
#include "data/modUtility.h"
#include "link/Address.h"
#include "report/modReport.h"
#include "support/BoardWrites.h"
#include "support/LinkFixture.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestShell.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <initializer_list>
#include <vector>

namespace quarvelta::test {

template <class Window> class WindowFixture : public LinkFixture {
protected:
    WindowFixture() : shell(link, port, u, report, prompts, dialogs) { u.InitDataSets(); }
    ~WindowFixture() override {
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Show() {
        window = new Window(shell);
        shell.window = window;
        window->resize(1000, 560);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        Pass();
        prompts.Clear();
    }
    void ShowOnline() {
        Open();
        Show();
        board.ClearTraffic();
    }
    // Until the fields' work of the coming turns (a refusal's message, the hold on the refresh
    // and the lost-focus run at its end) is done; nothing for a window without entry fields.
    virtual void Settle() {
        if constexpr (requires(Window & w) { w.Fields(); })
            RunUntil([this] {
                return !window->Fields().RefusalPending() && !window->Fields().Holding();
            });
    }
    void Pass() {
        Settle();
        RunPass(window->Refresh());
    }

    template <class T> T* Control(const QString& name) const {
        T* w = window->template findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    template <class T> T* Control(const char* name, int i) const {
        return Control<T>(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i));
    }

    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    // The byte addresses that reading these addresses in this order asks the board for.
    static std::vector<int> BytesRead(std::initializer_list<const char*> addresses) {
        std::vector<int> bytes;
        for (const char* a : addresses) {
            const ParsedAddress p = ParseAddress(QLatin1String(a)).address;
            for (int k = 0; k < p.Width(); ++k)
                bytes.push_back(int(p.number) + k);
        }
        return bytes;
    }

    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    TestShell shell;
    QPointer<Window> window;
};

} // namespace quarvelta::test
