#include "data/modUtility.h"

#include "link/FieldReader.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace quarvelta {

modUtility::modUtility(QString programDir) : mProgramDir(std::move(programDir)) {
    gFileNamePath = QDir(mProgramDir.isEmpty() ? QStringLiteral(".") : mProgramDir)
                        .absoluteFilePath(QStringLiteral("*.sdt"));
    gFileNameCaption = QString::fromLatin1(kUnnamedCaption);
}

void modUtility::InitDataSets() {
    gDataCount = kDataCount;
    gVersionKey = VersionKey();
    gDefaultDataSet = DefaultDataSet(gVersionKey);
    gDataSet = gDefaultDataSet;
    gSavedDataSet = gDefaultDataSet;
    gFileUntitled = true;
}

bool modUtility::DataSetChanged() const {
    // A shorter table than the other counts as changed rather than being read past its end.
    const size_t n = size_t(gDataCount) + 1;
    if (gDataSet.Value.size() < n || gSavedDataSet.Value.size() < n)
        return gDataSet.Value != gSavedDataSet.Value || gDataSet.Version != gVersionKey;
    for (size_t i = 0; i < n; ++i)
        if (gDataSet.Value[i] != gSavedDataSet.Value[i])
            return true;
    return gDataSet.Version != gVersionKey;
}

QString modUtility::Caption() const {
    return QString::fromLatin1(kBaseCaption) + gFileNameCaption;
}

QString GeneralDateNow() {
    return GeneralDate(QDateTime::currentDateTime());
}

QString GeneralDate(const QDateTime& now) {
    // The short date and the time with seconds, as the system writes them (no time zone).
    const QLocale l = QLocale::system();
    QString timeFormat = l.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');
    return (l.toString(now.date(), QLocale::ShortFormat) + u' ' +
            l.toString(now.time(), timeFormat.trimmed()))
        .trimmed();
}

QString ChangeFileExt(const QString& path, const QString& ext) {
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    return info.absolutePath() + u'/' + info.completeBaseName() + u'.' + ext;
}

namespace {

// The file itself if it exists, else an entry of the same folder whose name differs only in
// letter case (program files come from a system that ignores case).
QString ExistingPathIgnoringCase(const QString& path) {
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(name);
    return {};
}

} // namespace

int ProgramFileCode(const QString& path) {
    constexpr int kDefaultCode = 'D';
    const QString kdx = ExistingPathIgnoringCase(ChangeFileExt(path, QStringLiteral("KDX")));
    if (kdx.isEmpty())
        return kDefaultCode;
    // The first field is a short program code; a few kilobytes are plenty to find it.
    const std::optional<QByteArray> head = ReadFileHead(kdx, 4096, nullptr);
    if (!head || head->isEmpty())
        return kDefaultCode;
    const QByteArray field = FirstField(*head);
    return field.isEmpty() ? kDefaultCode : int(uint8_t(field[0]));
}

} // namespace quarvelta
