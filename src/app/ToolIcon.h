#pragma once
// The tool's icon: a ductor roller in the colours of the control. The window icon and the
// desktop's icon files (made at build time) are painted by the same code.
#include <QColor>
#include <QImage>
#include <QPainter>

namespace quarvelta {

inline QImage ToolIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x1f, 0x4e, 0x8c));
    g.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    g.setBrush(QColor(0xf2, 0xa9, 0x00));
    g.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
    g.setBrush(QColor(0x1f, 0x4e, 0x8c));
    g.drawEllipse(QRectF(size * 0.4, size * 0.4, size * 0.2, size * 0.2));
    g.end();
    return image;
}

// The sizes of the icon files installed into the desktop's icon theme.
inline constexpr int kToolIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace quarvelta
