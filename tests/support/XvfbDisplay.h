#pragma once
// A virtual X display (Xvfb) of its own, for running the real GUI in a test, and the
// environment a program needs to show its windows there. Xvfb stops when the object goes.
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

namespace quarvelta::test {

class XvfbDisplay {
public:
    XvfbDisplay() {
        mRuntime.setAutoRemove(true);
        QFile::setPermissions(mRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        StartServer();
    }
    ~XvfbDisplay() {
        if (mXvfb.state() == QProcess::NotRunning)
            return;
        mXvfb.terminate();
        if (!mXvfb.waitForFinished(5000)) {
            mXvfb.kill();
            mXvfb.waitForFinished(5000);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Up() const { return !mDisplay.isEmpty(); }
    const QString& Name() const { return mDisplay; }

    // The system's environment with this display (and the extra variables) in it.
    QProcessEnvironment Environment(const QMap<QString, QString>& extra = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), mDisplay);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

private:
    // Xvfb picks a free display itself and writes its number to the given descriptor.
    void StartServer() {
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

    QTemporaryDir mRuntime;
    QProcess mXvfb;
    QString mDisplay;
};

} // namespace quarvelta::test
