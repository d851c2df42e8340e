/*
 * Shows Qt's file dialog for opening or saving and returns the chosen path as an absolute one, or
 * nothing when the user cancels. Both public methods go through Run(), which differs between them
 * only in accept mode and file mode, and StartAt() turns the initial path into a folder and
 * perhaps a selected name.
 */
#include "shell/uiFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace quarvelta {
namespace {

// "folder/*.sdt" starts in the folder; a file name starts at that file.
void StartAt(QFileDialog& d, const QString& initialPath) {
    if (initialPath.isEmpty())
        return;
    const QFileInfo info(initialPath);
    const QString name = info.fileName();
    if (name.contains(u'*') || name.contains(u'?')) {
        d.setDirectory(info.absolutePath());
        return;
    }
    if (info.isDir()) {
        d.setDirectory(info.absoluteFilePath());
        return;
    }
    d.setDirectory(info.absolutePath());
    d.selectFile(name);
}

std::optional<QString> Run(QWidget* parent, const QString& title, const QString& filter,
                           const QString& initialPath, bool save) {
    QPointer<QFileDialog> d = new QFileDialog(parent, title);
    // Qt wants this option set before the other properties of the dialog.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // No default suffix: a name typed without an extension is used as typed.
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty()) {
        d->setNameFilters(filters);
        d->selectNameFilter(filters.first());
    }
    StartAt(*d, initialPath);
    const int result = d->exec();
    // The dialog belongs to the parent, so it is gone if the parent was deleted while exec() ran;
    // that counts as a cancel.
    if (d.isNull())
        return std::nullopt;
    // The selection is copied out before the dialog is deleted.
    const QStringList chosen = d->selectedFiles();
    delete d;
    if (result != QDialog::Accepted || chosen.isEmpty())
        return std::nullopt;
    return QFileInfo(chosen.first()).absoluteFilePath();
}

} // namespace

std::optional<QString> QtFileDialogs::OpenFile(const QString& title, const QString& filter,
                                               const QString& initialPath) {
    return Run(mParent, title, filter, initialPath, false);
}

std::optional<QString> QtFileDialogs::SaveFile(const QString& title, const QString& filter,
                                               const QString& initialPath) {
    return Run(mParent, title, filter, initialPath, true);
}

} // namespace quarvelta
