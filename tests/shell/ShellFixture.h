#pragma once
// A main window on an in-process simulated board, with scripted message boxes and file
// dialogs, a fake clock and a fresh program directory.
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "link/Clock.h"
#include "report/modReport.h"
#include "support/ScriptedFileDialogs.h"
#include "shell/frmMDIMain.h"
#include "shell/frmMain.h"
#include "shell/modUtility.h"
#include "support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

// What QTest's key clicks use to let the application's shortcut map see a key press.
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString& text, bool autorep, ushort count);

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

    void Click(QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        const QPointF global = w->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }

    // A key press as the keyboard gives it: true when a shortcut took it.
    bool PressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : main.get();
        return qt_sendShortcutOverrideEvent(target, 0, key, mods, QString(), false, 1);
    }

    void GoOnline() {
        Item(QStringLiteral("mnuViewOnline"))->trigger();
        ASSERT_EQ(Mode(), QStringLiteral("ONLINE"));
        board.ClearTraffic();
        prompts.Clear();
    }

    // Runs f from the event loop of the next modal dialog (found by its object name).
    template <class F> void WhenModal(const QString& name, F f) {
        auto* t = new QTimer;
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, [t, name, f] {
            QWidget* m = QApplication::activeModalWidget();
            if (m == nullptr || m->objectName() != name)
                return;
            t->stop();
            t->deleteLater();
            f(m);
        });
        t->start();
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
};

} // namespace quarvelta::test
