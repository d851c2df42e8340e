// Test entry point: no display is needed (offscreen platform), and one Qt application object
// lives for the whole run: a QApplication for window tests, a QGuiApplication for tests that
// lay out text (the report), a QCoreApplication otherwise.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef QUARVELTA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QUARVELTA_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>

namespace {

// The offscreen platform's notes about size hints and raising windows are printed for every
// message box and every window brought to the front.
QtMessageHandler gPreviousHandler = nullptr;
void FilterMessages(QtMsgType t, const QMessageLogContext& c, const QString& m) {
    if (m.contains(QStringLiteral("propagateSizeHints")) ||
        m.contains(QStringLiteral("does not support raise()")))
        return;
    if (gPreviousHandler)
        gPreviousHandler(t, c, m);
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtime;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }
    // Nothing a test or a program it starts writes may land in the user's own settings.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    // Nor in the user's data folder (the change journal).
    QTemporaryDir data;
    setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    gPreviousHandler = qInstallMessageHandler(FilterMessages);
    TestApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
