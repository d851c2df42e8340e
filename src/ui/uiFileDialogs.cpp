/*
 * Answers the open, save and folder requests by passing each with its Mode to Run, which builds a
 * dialog, blocks in exec and returns an absolute path, or nullopt when nothing was chosen. Run
 * leaves the starting place to StartAt and the first size to DefaultSize. The last folder and size
 * are kept in the object between calls, so one dialog's outcome affects where and how large the
 * next one opens.
 */
#include "ui/uiFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace quarvelta {
namespace {

bool IsPattern(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

// "folder/*.sdt" starts in the folder (or in the last folder chosen from, when there is one);
// a file name starts at that file.
void StartAt(QFileDialog& d, const QString& initialPath, const QString& lastFolder) {
    const QFileInfo info(initialPath);
    if (initialPath.isEmpty() || IsPattern(info.fileName())) {
        // The remembered folder wins over the pattern's own, but only while it still exists on
        // disk. With neither, the dialog keeps its default directory.
        if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
            d.setDirectory(lastFolder);
        else if (!initialPath.isEmpty())
            d.setDirectory(info.absolutePath());
        return;
    }
    if (info.isDir()) {
        d.setDirectory(info.absoluteFilePath());
        return;
    }
    d.setDirectory(info.absolutePath());
    d.selectFile(info.fileName());
}

// Wide enough for the name, size, type and date columns of the detail view; never larger
// than most of the screen.
QSize DefaultSize(const QFileDialog& d) {
    const QFontMetrics fm = d.fontMetrics();
    QSize size(fm.averageCharWidth() * 120, fm.height() * 34);
    if (const QScreen* screen =
            d.screen() != nullptr ? d.screen() : QGuiApplication::primaryScreen()) {
        // Nine tenths of the usable screen area in each direction: 1920 x 1040 leaves at most 1728
        // x 936.
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        size = size.boundedTo(room);
    }
    return size;
}

} // namespace

std::optional<QString> QtFileDialogs::Run(const QString& title, const QString& filter,
                                          const QString& initialPath, Mode mode) {
    const bool save = mode == Mode::Save || mode == Mode::SaveBeside;
    // exec runs an event loop in which the parent may be deleted and take the dialog with it; the
    // QPointer then turns null, which is checked before the dialog is touched again.
    QPointer<QFileDialog> d = new QFileDialog(mParent, title);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    // Only SaveBeside accepts an existing file name without the dialog asking about overwriting.
    d->setOption(QFileDialog::DontConfirmOverwrite, mode == Mode::SaveBeside);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(mode == Mode::Folder ? QFileDialog::Directory
                   : save               ? QFileDialog::AnyFile
                                        : QFileDialog::ExistingFile);
    d->setOption(QFileDialog::ShowDirsOnly, mode == Mode::Folder);
    d->setViewMode(QFileDialog::Detail);
    // No default suffix: a name typed without an extension is used as typed.
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty()) {
        d->setNameFilters(filters);
        d->selectNameFilter(filters.first());
    }
    StartAt(*d, initialPath, mLastFolder);
    d->resize(mLastSize.isValid() ? mLastSize : DefaultSize(*d));
    const int result = d->exec();
    if (d.isNull())
        return std::nullopt;
    // Size and selection must be read before the delete. The size is kept even after a cancel, the
    // folder only after an accepted choice.
    mLastSize = d->size();
    const QStringList chosen = d->selectedFiles();
    delete d;
    if (result != QDialog::Accepted || chosen.isEmpty())
        return std::nullopt;
    const QFileInfo file(chosen.first());
    // A chosen folder is remembered itself, a file by the folder holding it: "/data/a.sdt" leaves
    // "/data".
    mLastFolder = mode == Mode::Folder ? file.absoluteFilePath() : file.absolutePath();
    return file.absoluteFilePath();
}

std::optional<QString> QtFileDialogs::OpenFile(const QString& title, const QString& filter,
                                               const QString& initialPath) {
    return Run(title, filter, initialPath, Mode::Open);
}

std::optional<QString> QtFileDialogs::SaveFile(const QString& title, const QString& filter,
                                               const QString& initialPath) {
    return Run(title, filter, initialPath, Mode::Save);
}

std::optional<QString> QtFileDialogs::SaveBesideFile(const QString& title, const QString& filter,
                                                     const QString& initialPath) {
    return Run(title, filter, initialPath, Mode::SaveBeside);
}

std::optional<QString> QtFileDialogs::OpenFolder(const QString& title, const QString& initialPath) {
    return Run(title, QString(), initialPath, Mode::Folder);
}

} // namespace quarvelta
