#include "link/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>

namespace quarvelta {

QString ProgramFilePath(const QString& programDir, const QString& relative) {
    QString path = QDir::cleanPath(programDir);
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        QString chosen = part;
        const QDir dir(path);
        if (dir.exists() && !QFileInfo::exists(dir.filePath(part))) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden | QDir::System);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    chosen = e;
                    break;
                }
        }
        path = dir.filePath(chosen);
    }
    return path;
}

} // namespace quarvelta
