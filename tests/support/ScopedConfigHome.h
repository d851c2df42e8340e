#pragma once
// XDG_CONFIG_HOME (the user's configuration folder) set to a folder while it lives, in this
// process; what it was before afterwards (TestMain gives every test binary a scratch one).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quarvelta::test {

class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const QString& path)
        : mHad(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), mSaved(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", path.toLocal8Bit());
    }
    ~ScopedConfigHome() {
        if (mHad)
            qputenv("XDG_CONFIG_HOME", mSaved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

private:
    bool mHad;
    QByteArray mSaved;
};

} // namespace quarvelta::test
