#include "ui/uiUpDown.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace quarvelta {

UpDown::UpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), mBuddy(buddy), mMinimum(minimum), mMaximum(maximum),
      mValueOf([](const QString& t) { return t.trimmed().toInt(); }) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFrame(false);
    lineEdit()->setReadOnly(true); // the buddy is where the number is typed
    lineEdit()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::NoFocus); // the arrows are clicked; the keyboard steps in the buddy
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int UpDown::Current() const {
    return std::clamp(mValueOf(mBuddy.text()), mMinimum, mMaximum);
}

void UpDown::stepBy(int steps) {
    const int v = std::clamp(Current() + steps, mMinimum, mMaximum);
    mBuddy.setText(QString::number(v));
    if (onChange)
        onChange(v);
}

QAbstractSpinBox::StepEnabled UpDown::stepEnabled() const {
    const int v = Current();
    StepEnabled e = StepNone;
    if (v < mMaximum)
        e |= StepUpEnabled;
    if (v > mMinimum)
        e |= StepDownEnabled;
    return e;
}

// As wide as the arrows, as high as the buddy.
QSize UpDown::sizeHint() const {
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    opt.rect = QRect(0, 0, 100, mBuddy.sizeHint().height());
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, this);
    return {std::max(up.width(), 12) + 2, mBuddy.sizeHint().height()};
}

} // namespace quarvelta
