// quarvelta-icons OUTDIR: writes the tool's icon as OUTDIR/<n>x<n>/quarvelta.png in every size
// of the desktop's icon theme (run at build time; no display needed).
#include "app/ToolIcon.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quarvelta-icons OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : quarvelta::kToolIconSizes) {
        const QString dir = QStringLiteral("%1/%2x%2").arg(out).arg(size);
        const QString file = dir + QStringLiteral("/quarvelta.png");
        if (!QDir().mkpath(dir) || !quarvelta::ToolIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "quarvelta-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
