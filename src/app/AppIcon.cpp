/*
 * Gathers three drawn sizes in one QIcon; QPixmap needs a QGuiApplication to exist first.
 */
#include "app/AppIcon.h"

#include "app/ToolIcon.h"

#include <QPixmap>

namespace quarvelta {

QIcon ToolIcon() {
    QIcon icon;
    for (int size : {16, 32, 64})
        icon.addPixmap(QPixmap::fromImage(ToolIconImage(size)));
    return icon;
}

} // namespace quarvelta
