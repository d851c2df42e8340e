#pragma once
// The real GUI binary on a virtual display (Xvfb), worked by keyboard through xdotool as a
// technician would, for end-to-end tests. A test skips (GTEST_SKIP) when Xvfb or xdotool is
// not installed; everything it starts is stopped when the session goes.
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

namespace quarvelta::test {

class GuiSession {
public:
    // Why a session cannot run here (empty when it can).
    static QString Missing() {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        return {};
    }

    GuiSession() {
        mRuntime.setAutoRemove(true);
        QFile::setPermissions(mRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        // Xvfb picks a free display itself and writes its number to the given descriptor.
        int fds[2];
        if (pipe(fds) != 0)
            return;
        mXvfb.setProgram(QStringLiteral("Xvfb"));
        mXvfb.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]),
                            QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        mXvfb.setStandardOutputFile(QProcess::nullDevice());
        mXvfb.setStandardErrorFile(QProcess::nullDevice());
        mXvfb.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
        mXvfb.start();
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (!number.isEmpty())
            mDisplay = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }

    ~GuiSession() {
        Stop(mApp);
        Stop(mXvfb);
    }
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    bool DisplayUp() const { return !mDisplay.isEmpty(); }
    const QString& Display() const { return mDisplay; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), mDisplay);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (auto it = mExtraEnv.cbegin(); it != mExtraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }
    // A variable for the GUI's environment (before Start).
    void SetEnv(const QString& name, const QString& value) { mExtraEnv.insert(name, value); }

    // Starts the GUI and waits for its main window; false when it did not appear.
    bool Start(const QString& program, const QStringList& args) {
        mApp.setProcessEnvironment(Environment());
        mApp.setProcessChannelMode(QProcess::MergedChannels);
        mApp.start(program, args);
        if (!mApp.waitForStarted(10000))
            return false;
        mWindow = WaitForWindow(QStringLiteral("^QUARVELTA - "));
        QThread::msleep(500); // mapped is not yet ready for keys
        return !mWindow.isEmpty();
    }

    // The first visible window whose title matches the pattern (xdotool's --name regex).
    QString WaitForWindow(const QString& pattern, int timeoutMs = 15000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (const QStringList ids = VisibleWindows(pattern); !ids.isEmpty())
                return ids.first();
            QThread::msleep(50);
        }
        return {};
    }
    // Waits until that window is no longer shown; false when it still is after the time-out.
    bool WaitForWindowGone(const QString& pattern, const QString& id, int timeoutMs = 15000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (!VisibleWindows(pattern).contains(id))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    QStringList VisibleWindows(const QString& pattern) {
        return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), pattern})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // Whether no visible window matches the pattern any more (within the time).
    bool WaitForWindowGone(const QString& pattern, int timeoutMs = 15000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (VisibleWindows(pattern).isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Waits for a message box (or dialog) whose title matches, answers it with the keys and
    // waits until it has gone; the test fails when either does not happen.
    void Answer(const QString& titlePattern, const QStringList& keys, int timeoutMs = 15000) {
        const QString box = WaitForWindow(titlePattern, timeoutMs);
        ASSERT_FALSE(box.isEmpty()) << "no window " << titlePattern.toStdString() << "\n"
                                    << mApp.readAll().toStdString();
        QThread::msleep(kSettleMs);
        KeysTo(box, keys);
        ASSERT_TRUE(WaitForWindowGone(titlePattern, box)) << titlePattern.toStdString();
    }
    // Types a full path into the file dialog whose title matches and takes it.
    void ChooseFile(const QString& titlePattern, const QString& path) {
        const QString dialog = WaitForWindow(titlePattern);
        ASSERT_FALSE(dialog.isEmpty()) << "no window " << titlePattern.toStdString();
        QThread::msleep(kSettleMs);
        TypeTo(dialog, path);
        // The first Return may only close the name field's completion list.
        for (int i = 0; i < 3; ++i) {
            KeysTo(dialog, {QStringLiteral("Return")});
            if (WaitForWindowGone(titlePattern, dialog, 2000))
                return;
        }
        ADD_FAILURE() << "the file dialog did not take " << path.toStdString();
    }
    // A window that has just appeared is not yet ready for keys.
    static constexpr int kSettleMs = 400;

    QString MainWindow() const { return mWindow; }
    QString WindowName(const QString& id) {
        return Xdotool({QStringLiteral("getwindowname"), id}).trimmed();
    }

    // Keys as xdotool names them ("F3", "alt+f", "Return"), to the main window or the given
    // one (a dialog or message box, which takes the keys while it is open), 100 ms apart.
    void Keys(const QStringList& keys, const QString& window = {}) {
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 window.isEmpty() ? mWindow : window});
        Xdotool(
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
            keys);
        QThread::msleep(150);
    }
    void KeysTo(const QString& window, const QStringList& keys) { Keys(keys, window); }
    // Typed into the focused window, or into the given one.
    void Type(const QString& text, const QString& window = {}) {
        if (!window.isEmpty())
            Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
        QThread::msleep(150);
    }
    void TypeTo(const QString& window, const QString& text) { Type(text, window); }
    bool Screenshot(const QString& path) {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), path});
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }

    QProcess& App() { return mApp; }
    // Waits for the GUI to end; its exit code, or -1 when it did not end in time.
    int WaitForExit(int timeoutMs = 10000) {
        if (!mApp.waitForFinished(timeoutMs))
            return -1;
        return mApp.exitStatus() == QProcess::NormalExit ? mApp.exitCode() : -1;
    }

private:
    QString Xdotool(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(20000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    static void Stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    QTemporaryDir mRuntime;
    QProcess mXvfb;
    QProcess mApp;
    QString mDisplay;
    QString mWindow;
    QMap<QString, QString> mExtraEnv;
};

} // namespace quarvelta::test
