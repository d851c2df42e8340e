// The GUI's command line: --help, --version and mistakes answered without a display, and a
// set-up file named on it opened as File > Open opens one.
#include "DataSetImage.h"
#include "E2eSupport.h"
#include "GuiTest.h"
#include "data/SetupFile.h"

#include <QRegularExpression>

namespace quarvelta::test {
namespace {

// The GUI run as from a terminal without any display.
CliResult RunWithoutDisplay(const QStringList& args, const QString& workingDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), QString());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(BinPath("quarvelta"), args);
    CliResult r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(GuiCommandLine, HelpVersionAndMistakesNeedNoDisplay) {
    QTemporaryDir dir;
    const struct {
        QStringList args;
        int status;
        const char* out; // a pattern stdout must match
        const char* err; // a pattern stderr must match
    } cases[] = {
        {{QStringLiteral("--help")},
         0,
         "^Usage: quarvelta \\[options\\] \\[FILE\\.sdt\\]\nDuctor ZOR Set-up Utility\n.*"
         "\n  --program-dir <DIR> .*\nArguments:\n  FILE\\.sdt +A set-up file to open at start",
         "^$"},
        {{QStringLiteral("-h")}, 0, "^Usage: quarvelta ", "^$"},
        {{QStringLiteral("--version")}, 0, "^quarvelta \\d+\\.\\d+\\.\\d+\n$", "^$"},
        {{QStringLiteral("-v")}, 0, "^quarvelta \\d+\\.\\d+\\.\\d+\n$", "^$"},
        {{QStringLiteral("--bogus")}, 2, "^$", "^quarvelta: Unknown option 'bogus'\\.\n$"},
        {{QStringLiteral("a.sdt"), QStringLiteral("b.sdt")},
         2,
         "^$",
         "^quarvelta: only one set-up file can be opened at start\n$"},
        {{QStringLiteral("--window"), QStringLiteral("9"), QStringLiteral("a.sdt")},
         2,
         "^$",
         "^quarvelta: --window takes a Window menu number 1 to 5\n$"},
        {{QStringLiteral("--window")}, 2, "^$", "^quarvelta: Missing value after '--window'\\.\n$"},
        {{QStringLiteral("--trend"), QStringLiteral("W112,X31")},
         2,
         "^$",
         "^quarvelta: --trend: .*X31"},
        {{QStringLiteral("--trend"), QStringLiteral("W112,w112")},
         2,
         "^$",
         "^quarvelta: --trend: w112 is named twice\n$"},
        {{QStringLiteral("--trend"), QStringLiteral("W1298")},
         2,
         "^$",
         "^quarvelta: --trend: .*passcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = RunWithoutDisplay(c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        const QRegularExpression out(QLatin1String(c.out),
                                     QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpression err(QLatin1String(c.err),
                                     QRegularExpression::DotMatchesEverythingOption);
        EXPECT_TRUE(out.match(r.out).hasMatch()) << r.out.toStdString();
        EXPECT_TRUE(err.match(r.err).hasMatch()) << r.err.toStdString();
    }
}

// On the offscreen platform a file that cannot be read does not keep the tool from starting
// and running until it is told to quit.
TEST(GuiCommandLine, AFileThatCannotBeReadDoesNotStopTheStart) {
    QTemporaryDir programDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(BinPath("quarvelta"),
            {QStringLiteral("--program-dir"), programDir.path(), QStringLiteral("--quit-after"),
             QStringLiteral("1"), programDir.filePath(QStringLiteral("missing.sdt"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The real GUI: the file named at start is the working data set, in the caption as after
// File > Open; a missing one gets File > Open's message, and the tool goes on unnamed.
using GuiCommandLineOnDisplay = GuiTest;

TEST_F(GuiCommandLineOnDisplay, OpensTheSetupFileNamedOnTheCommandLine) {
    const QString file = programDir.filePath(QStringLiteral("line 3.sdt"));
    ASSERT_TRUE(WriteSetupFile(file, PlantData()));
    ASSERT_NO_FATAL_FAILURE(StartGui({file}));
    EXPECT_FALSE(gui.WaitForWindow(QStringLiteral("^QUARVELTA - \\[line 3\\.sdt\\]$")).isEmpty())
        << gui.WindowName(gui.MainWindow()).toStdString();
    gui.Quit();

    ASSERT_NO_FATAL_FAILURE(StartGui({programDir.filePath(QStringLiteral("gone.sdt"))}));
    gui.Answer(QStringLiteral("^QUARVELTA$"), {QStringLiteral("Return")});
    EXPECT_EQ(gui.WindowName(gui.MainWindow()), QStringLiteral("QUARVELTA - [unnamed]"));
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x")); // File > Exit
    EXPECT_EQ(gui.WaitForExit(), 0);
}

} // namespace
} // namespace quarvelta::test
