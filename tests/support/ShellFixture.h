#pragma once
// A main window on an in-process simulated board, with scripted message boxes and file
// dialogs, a fake clock and a fresh program directory.
#include "app/frmMDIMain.h"
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "data/modUtility.h"
#include "link/Clock.h"
#include "link/RSComm.h"
#include "report/modReport.h"
#include "support/ModalAnswer.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedPrompts.h"
#include "windows/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace quarvelta::test {

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() : port(board, clock), u(dir.path()) {}

    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        main =
            std::make_unique<frmMDIMain>(ShellServices{prompts, dialogs, port, clock, u, report});
        // The timer's ticks are run by hand where a test needs them.
        main->BackgroundTimer().stop();
        main->show();
        QApplication::setActiveWindow(main.get());
    }

    void TearDown() override {
        answers.clear(); // each checks that its dialog came
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QAction* Item(const QString& name) const {
        QAction* a = main->MenuItem(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }
    QString Mode() const { return main->Panel(2)->text(); }
    QString Status() const { return main->Panel(1)->text(); }
    frmMain* MainDisplay() const { return qobject_cast<frmMain*>(main->CurrentChild()); }

    template <class T> T* Control(const QString& name) const {
        T* w = main->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // One turn of the open child window's refresh cycle.
    void RefreshTurn(int turns = 1) {
        for (int i = 0; i < turns; ++i)
            MainDisplay()->Refresh().Turn();
    }

    // A left click as the mouse gives it.
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // A key press as the keyboard gives it, to the focused widget: true when a shortcut of the
    // application took it.
    bool PressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : main.get();
        ShortcutSeen seen;
        qApp->installEventFilter(&seen);
        QTest::keyClick(target, Qt::Key(key), mods);
        qApp->removeEventFilter(&seen);
        return seen.seen;
    }

    void GoOnline() {
        Item(QStringLiteral("mnuViewOnline"))->trigger();
        ASSERT_EQ(Mode(), QStringLiteral("ONLINE"));
        board.ClearTraffic();
        prompts.Clear();
    }

    // Runs f from the event loop of the next modal dialog of that name (see ModalAnswer). The
    // answer belongs to this test: it fails the test when the dialog never came.
    template <class F> void WhenModal(const QString& name, F f) {
        answers.push_back(std::make_unique<ModalAnswer>(name, std::function<void(QWidget*)>(f)));
    }
    // The same for an answer that waits until the dialog is in some state (f returns true).
    template <class F> void WhenModalUntil(const QString& name, F f) {
        answers.push_back(ModalAnswer::Until(name, f));
    }

    QTemporaryDir dir;
    FakeClock clock;
    BoardModel board;
    SimulatedSerialPort port;
    ScriptedPrompts prompts;
    ScriptedFileDialogs dialogs;
    modUtility u;
    modReport report;
    std::unique_ptr<frmMDIMain> main;
    std::vector<std::unique_ptr<ModalAnswer>> answers;

private:
    struct ShortcutSeen final : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override {
            seen = seen || e->type() == QEvent::Shortcut;
            return false;
        }
    };
};

} // namespace quarvelta::test
