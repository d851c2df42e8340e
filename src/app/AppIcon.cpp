#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace quarvelta {

QIcon ToolIcon() {
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap p(size, size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x1f, 0x4e, 0x8c));
        g.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        g.setBrush(QColor(0xf2, 0xa9, 0x00));
        g.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
        g.setBrush(QColor(0x1f, 0x4e, 0x8c));
        g.drawEllipse(QRectF(size * 0.4, size * 0.4, size * 0.2, size * 0.2));
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}

} // namespace quarvelta
