#pragma once
#include "shell/FileDialogs.h"

class QWidget;

namespace quarvelta {

// The file dialogs on screen (Qt's own dialog, the same on every system).
class QtFileDialogs final : public FileDialogs {
public:
    std::optional<QString> OpenFile(const QString& title, const QString& filter,
                                    const QString& initialPath) override;
    std::optional<QString> SaveFile(const QString& title, const QString& filter,
                                    const QString& initialPath) override;

    void SetParentWindow(QWidget* w) { mParent = w; }

private:
    QWidget* mParent = nullptr;
};

} // namespace quarvelta
