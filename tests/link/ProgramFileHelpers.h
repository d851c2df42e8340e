#pragma once
// Small helpers for the program file tests: files in the fixture's folder, and the standard
// HEX tools (objcopy, srec_cat) run as a user would.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

namespace quarvelta::test {

inline void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file set PROG1.kdx/.rev/.hex/.lcf: its base path and its files.
struct FileSet {
    QString base;
    QString Kdx() const { return base + QStringLiteral(".kdx"); }
    QString Path(const char* ext) const { return base + u'.' + QLatin1String(ext); }
    void Write(char boardChar, std::optional<QByteArray> rev, std::optional<QByteArray> lcf) const {
        WriteFile(Kdx(), QByteArray(1, boardChar) + ",KALDEX PROGRAM\r\n");
        if (rev)
            WriteFile(Path("rev"), *rev);
        if (lcf)
            WriteFile(Path("lcf"), *lcf);
    }
};

// Runs a tool; its exit code (-1 when it did not start or crashed), stderr into *err.
inline int RunTool(const QString& program, const QStringList& args, QByteArray* err = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return -1;
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline QByteArray RandomBytes(qsizetype n, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(g.bounded(256));
    return b;
}

// An image made into a HEX file by objcopy, placed at the given address.
inline void ObjcopyHex(const QString& dir, const QByteArray& image, int address,
                       const QString& hexPath) {
    const QString bin = dir + QStringLiteral("/image.bin");
    WriteFile(bin, image);
    ASSERT_EQ(RunTool(QStringLiteral("objcopy"),
                      {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"),
                       QStringLiteral("ihex"), QStringLiteral("--change-addresses"),
                       QStringLiteral("0x%1").arg(address, 0, 16), bin, hexPath}),
              0);
}

// The bytes a HEX file holds from `address` on, as srec_cat reads them.
inline QByteArray SrecCatBytes(const QString& hexPath, int address, const QString& outPath) {
    QByteArray err;
    const int rc = RunTool(QStringLiteral("srec_cat"),
                           {hexPath, QStringLiteral("-intel"), QStringLiteral("-offset"),
                            QStringLiteral("-0x%1").arg(address, 0, 16), QStringLiteral("-o"),
                            outPath, QStringLiteral("-binary")},
                           &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return ReadFile(outPath);
}

// A file set P.kdx/.rev/.hex in a folder: board type D, ident ABC, checksum 28, revision 10,
// the image at 4000H.
inline QByteArray MakeProgramSet(const QString& folder, qsizetype imageBytes = 0x100) {
    FileSet files{folder + QStringLiteral("/P")};
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    const QByteArray image = RandomBytes(imageBytes, 7);
    ObjcopyHex(folder, image, 0x4000, files.Path("hex"));
    return image;
}

} // namespace quarvelta::test
