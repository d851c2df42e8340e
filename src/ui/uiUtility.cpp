/*
 * Small helpers the windows share for naming indexed controls, placing windows, selecting text and
 * parking the keyboard focus.
 */
#include "ui/uiUtility.h"
#include "ui/uiControlNames.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace quarvelta {

QString Indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

void CenterForm(QWidget& form) {
    QScreen* screen = form.screen() != nullptr ? form.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    const QSize size = form.frameGeometry().size();
    // The frame counts too: on a screen 1920 wide that starts at 0, a window 400 wide goes to 760.
    form.move(area.left() + (area.width() - size.width()) / 2,
              area.top() + (area.height() - size.height()) / 2);
}

void SelectText(QLineEdit& textBox) {
    textBox.setSelection(0, int(textBox.text().size()));
}

void MaximizeInMainWindow(QWidget& child) {
    // In a multiple-document area the child's direct parent is its QMdiSubWindow, and that is the
    // window to maximize.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child.parentWidget()))
        sub->showMaximized();
}

QPushButton* MakeFocusSink(QWidget& window) {
    auto* sink = new QPushButton(QStringLiteral("-"), &window);
    sink->setObjectName(QStringLiteral("cmdDefault"));
    sink->setFocusPolicy(Qt::NoFocus); // setFocus() still works; Tab and clicks pass it by
    // A button in a dialog is auto-default unless told otherwise, and Enter could then press it.
    sink->setAutoDefault(false);
    sink->setFlat(true);
    sink->setGeometry(-16, -16, 8, 8);
    return sink;
}

} // namespace quarvelta
