#include "ui/uiAccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>

namespace quarvelta {
namespace {

bool Usable(const QWidget* w) {
    return w != nullptr && w->isVisible() && w->isEnabled();
}

// The access key of a control's caption as a key sequence (Alt + the letter after "&"), or
// nothing when the control cannot act on it now.
QKeySequence AccessKeyOf(QWidget* w) {
    if (!Usable(w))
        return {};
    if (const auto* button = qobject_cast<QAbstractButton*>(w))
        return QKeySequence::mnemonic(button->text());
    if (const auto* label = qobject_cast<QLabel*>(w))
        if (Usable(label->buddy()) && label->buddy()->focusPolicy() != Qt::NoFocus)
            return QKeySequence::mnemonic(label->text());
    return {};
}

void Press(QWidget& control) {
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        QWidget* buddy = label->buddy();
        buddy->setFocus(Qt::ShortcutFocusReason);
        if (auto* button = qobject_cast<QAbstractButton*>(buddy))
            button->animateClick();
        return;
    }
    static_cast<QAbstractButton&>(control).animateClick();
}

} // namespace

OwnAccessKeys::OwnAccessKeys(QWidget& window) : QObject(&window), mWindow(&window) {
    qApp->installEventFilter(this);
}

OwnAccessKeys::~OwnAccessKeys() {
    qApp->removeEventFilter(this);
}

QWidget* OwnAccessKeys::ControlOf(const QKeyEvent& key) const {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mWindow.isNull() || mods != Qt::AltModifier || key.key() == Qt::Key_Alt)
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    QWidget* found = nullptr;
    for (QWidget* w : mWindow->findChildren<QWidget*>()) {
        if (AccessKeyOf(w) != pressed)
            continue;
        if (found != nullptr)
            return nullptr; // carried twice: Qt moves the focus between them
        found = w;
    }
    return found;
}

bool OwnAccessKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || mWindow.isNull() ||
        (target != mWindow && !mWindow->isAncestorOf(target)))
        return false;
    QWidget* control = ControlOf(*static_cast<QKeyEvent*>(event));
    if (control == nullptr)
        return false;
    // Claimed before any shortcut: the key comes to the focus widget as a key press, here.
    event->accept();
    if (type == QEvent::KeyPress)
        Press(*control);
    return true;
}

} // namespace quarvelta
