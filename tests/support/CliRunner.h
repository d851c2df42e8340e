#pragma once
// The one way tests run quarvelta-cli: always in a program folder of the test's own (so no run
// writes Support/RSPort.cfg beside the built program), with stdin not a terminal (so it never
// asks), and within a time limit.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quarvelta::test {

struct CliResult {
    int status = -1; // -1: crashed or did not finish
    QString out, err;
};

struct CliOptions {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString workingDir; // empty: the test's own
    int timeoutMs = 60000;
};

inline CliResult RunCli(const QString& programDir, const QStringList& args,
                        const CliOptions& options = {}) {
    QProcess p;
    p.setProcessEnvironment(options.env);
    if (!options.workingDir.isEmpty())
        p.setWorkingDirectory(options.workingDir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(QUARVELTA_BIN_DIR "/quarvelta-cli"),
            QStringList{QStringLiteral("--program-dir"), programDir} + args);
    CliResult r;
    if (!p.waitForFinished(options.timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("(did not finish)");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

inline CliResult RunCli(const QString& programDir, const QStringList& args,
                        const QProcessEnvironment& env) {
    CliOptions o;
    o.env = env;
    return RunCli(programDir, args, o);
}

} // namespace quarvelta::test
