#pragma once
// The real GUI binary on a virtual display (Xvfb), worked by keyboard through xdotool as a
// technician would, for end-to-end tests. Every wait is on something visible (a window shown,
// gone or painted) with a deadline; everything started is stopped when the session goes.
#include "support/Poll.h"
#include "support/XvfbDisplay.h"

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

namespace quarvelta::test {

class GuiSession {
public:
    // Why a session cannot run here (empty when it can).
    static QString Missing() {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        return {};
    }

    // The longest the GUI may take to show and paint its main window.
    static constexpr int kStartMs = 60000;

    GuiSession() = default;
    ~GuiSession() { Quit(); }
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    bool DisplayUp() const { return mDisplay.Up(); }
    const QString& Display() const { return mDisplay.Name(); }
    QProcessEnvironment Environment() const { return mDisplay.Environment(mExtraEnv); }
    // A variable for the GUI's environment (before Start).
    void SetEnv(const QString& name, const QString& value) { mExtraEnv.insert(name, value); }

    // Starts the GUI and waits until its main window is shown and painted; false when it was
    // not within the time.
    bool Start(const QString& program, const QStringList& args) {
        mApp.setProcessEnvironment(Environment());
        mApp.setProcessChannelMode(QProcess::MergedChannels);
        mApp.start(program, args);
        if (!mApp.waitForStarted(10000))
            return false;
        // A sanitizer build on a loaded machine can take many seconds to show its first
        // window; the wait ends as soon as it is there.
        mWindow = WaitForWindow(QStringLiteral("^QUARVELTA - "), kStartMs);
        return !mWindow.isEmpty() && WaitForPainted(mWindow, kStartMs);
    }
    // Stops the GUI (if it still runs), so that the display can take another.
    void Quit() {
        if (mApp.state() == QProcess::NotRunning)
            return;
        mApp.terminate();
        if (!mApp.waitForFinished(5000)) {
            mApp.kill();
            mApp.waitForFinished(5000);
        }
    }

    // The first visible window whose title matches the pattern (xdotool's --name regex).
    QString WaitForWindow(const QString& pattern, int timeoutMs = 15000) {
        QString found;
        PollUntil(
            [&] {
                const QStringList ids = VisibleWindows(pattern);
                found = ids.isEmpty() ? QString() : ids.first();
                return !found.isEmpty();
            },
            timeoutMs);
        return found;
    }
    // Waits until that window is no longer shown; false when it still is after the time-out.
    bool WaitForWindowGone(const QString& pattern, const QString& id, int timeoutMs = 15000) {
        return PollUntil([&] { return !VisibleWindows(pattern).contains(id); }, timeoutMs);
    }
    // Whether no visible window matches the pattern any more (within the time).
    bool WaitForWindowGone(const QString& pattern, int timeoutMs = 15000) {
        return PollUntil([&] { return VisibleWindows(pattern).isEmpty(); }, timeoutMs);
    }
    // The program's visible windows (by their class, which its menus have too).
    QStringList ProgramWindows() {
        return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--classname"), QStringLiteral("^quarvelta$")})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList VisibleWindows(const QString& pattern) {
        return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), pattern})
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // Waits until the window shows more than one colour: the program has drawn it (a window
    // just mapped is still the black of the screen below).
    bool WaitForPainted(const QString& id, int timeoutMs = 15000) {
        return PollUntil(
            [&] {
                const QImage picture = Picture(id);
                return !picture.isNull() && !OneColour(picture);
            },
            timeoutMs, 100);
    }

    // The window's picture as the display shows it (null when it could not be taken).
    QImage Picture(const QString& id) {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStringLiteral("import"), {QStringLiteral("-window"), id, QStringLiteral("png:-")});
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return {};
        return QImage::fromData(p.readAllStandardOutput(), "PNG");
    }
    // Waits until the window looks other than it did (a window opened inside it, say).
    bool WaitForPictureChange(const QString& id, const QImage& before, int timeoutMs = 15000) {
        return PollUntil(
            [&] {
                const QImage now = Picture(id);
                return !now.isNull() && now != before;
            },
            timeoutMs, 100);
    }

    // Opens a menu of the main window by its key ("alt+f") and waits until it is shown (a
    // menu is a window of the program's own, without a title), so that its item's key finds it.
    // While a modal window (a transfer's progress) stands the menu stays shut and the key is
    // lost: it is pressed again until the menu shows.
    void OpenMenu(const QString& key, int timeoutMs = 15000) {
        const QStringList before = ProgramWindows();
        const auto opened = [&] {
            const QStringList now = ProgramWindows();
            return std::any_of(now.begin(), now.end(),
                               [&](const QString& id) { return !before.contains(id); });
        };
        const bool shown = PollUntil(
            [&] {
                Keys({key});
                return PollUntil(opened, 1500);
            },
            timeoutMs, 0);
        ASSERT_TRUE(shown) << "the menu " << key.toStdString() << " did not open\n" << Output();
    }
    // A menu's item by its key, the menu opened first.
    void MenuItem(const QString& menuKey, const QString& itemKey) {
        ASSERT_NO_FATAL_FAILURE(OpenMenu(menuKey));
        Keys({itemKey});
    }

    // Waits for a message box (or dialog) whose title matches, answers it with the keys and
    // waits until it has gone; the test fails when either does not happen.
    void Answer(const QString& titlePattern, const QStringList& keys, int timeoutMs = 15000) {
        const QString box = WaitForWindow(titlePattern, timeoutMs);
        ASSERT_FALSE(box.isEmpty()) << "no window " << titlePattern.toStdString() << "\n"
                                    << Output();
        KeysTo(box, keys);
        ASSERT_TRUE(WaitForWindowGone(titlePattern, box, timeoutMs))
            << "the window " << titlePattern.toStdString() << " did not close\n"
            << Output();
    }
    // Types a full path into the file dialog whose title matches and takes it.
    void ChooseFile(const QString& titlePattern, const QString& path) {
        const QString dialog = WaitForWindow(titlePattern);
        ASSERT_FALSE(dialog.isEmpty()) << "no window " << titlePattern.toStdString();
        TypeTo(dialog, path);
        // The first Return may only close the name field's completion list.
        for (int i = 0; i < 3; ++i) {
            KeysTo(dialog, {QStringLiteral("Return")});
            if (WaitForWindowGone(titlePattern, dialog, 2000))
                return;
        }
        ADD_FAILURE() << "the file dialog did not take " << path.toStdString();
    }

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
    }
    void KeysTo(const QString& window, const QStringList& keys) { Keys(keys, window); }
    // Typed into the focused window, or into the given one.
    void Type(const QString& text, const QString& window = {}) {
        if (!window.isEmpty())
            Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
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
    // What the GUI has printed so far, for a failure's message.
    std::string Output() { return mApp.readAll().toStdString(); }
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
    static bool OneColour(const QImage& image) {
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (image.pixel(x, y) != first)
                    return false;
        return true;
    }

    XvfbDisplay mDisplay;
    QProcess mApp;
    QString mWindow;
    QMap<QString, QString> mExtraEnv;
};

} // namespace quarvelta::test
