// The windows are drawn in the application's default font. Where no sans-serif face is installed
// fontconfig may resolve the default family to a fixed-pitch one (Liberation Mono when only
// fonts-liberation is there), and every caption and field then looks like a terminal. The
// offscreen platform resolves fonts through fontconfig as the X11 one does.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

TEST(DefaultFont, ResolvesToAProportionalFace) {
    const QFont font = QApplication::font();
    const QFontInfo resolved(font);
    EXPECT_FALSE(resolved.fixedPitch())
        << "the default font \"" << font.family().toStdString() << "\" resolves to \""
        << resolved.family().toStdString()
        << "\", a fixed-pitch face; install a sans-serif font (fonts-dejavu-core). Installed: "
        << QFontDatabase::families().join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace quarvelta::test
