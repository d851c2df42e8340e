#pragma once
#include "data/FileDialogs.h"

#include <QSize>

class QWidget;

namespace quarvelta {

// The file dialogs on screen (Qt's own dialog, the same on every system). They open large
// enough to show the name, size, type and date columns, at the size the user last gave them,
// and a dialog that is given only a folder pattern starts in the folder last chosen from
// (for as long as the program runs).
class QtFileDialogs final : public FileDialogs {
public:
    std::optional<QString> OpenFile(const QString& title, const QString& filter,
                                    const QString& initialPath) override;
    std::optional<QString> SaveFile(const QString& title, const QString& filter,
                                    const QString& initialPath) override;
    std::optional<QString> SaveBesideFile(const QString& title, const QString& filter,
                                          const QString& initialPath) override;
    std::optional<QString> OpenFolder(const QString& title, const QString& initialPath) override;

    void SetParentWindow(QWidget* w) { mParent = w; }
    const QString& LastFolder() const { return mLastFolder; }

private:
    enum class Mode { Open, Save, SaveBeside, Folder };
    std::optional<QString> Run(const QString& title, const QString& filter,
                               const QString& initialPath, Mode mode);

    QWidget* mParent = nullptr;
    QString mLastFolder;
    QSize mLastSize;
};

} // namespace quarvelta
