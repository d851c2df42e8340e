/*
 * Steps an integer with two arrow buttons and keeps it in step with a text box. Without a buddy
 * the value lives in mValue; with one the text is read afresh at each step and each change of
 * text, so typing also updates the arrows.
 */
#include "ui/uiUpDown.h"

#include "data/EntryField.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarvelta {
namespace {

QToolButton* ArrowButton(Qt::ArrowType arrow, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setArrowType(arrow);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus); // a step never takes the focus from the field
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    b->setFixedWidth(16);
    return b;
}

} // namespace

UpDownSpinner::UpDownSpinner(QWidget* parent)
    : QWidget(parent), mValueOf([](const QString& t) { return int(IntegerValue(t)); }),
      mUp(ArrowButton(Qt::UpArrow, "up", this)), mDown(ArrowButton(Qt::DownArrow, "down", this)) {
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mUp);
    column->addWidget(mDown);
    connect(mUp, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(mDown, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void UpDownSpinner::SetBuddy(QLineEdit* buddy) {
    if (mBuddy)
        disconnect(mBuddy, nullptr, this, nullptr);
    mBuddy = buddy;
    if (mBuddy)
        connect(mBuddy, &QLineEdit::textChanged, this, &UpDownSpinner::UpdateArrows);
    UpdateArrows();
}

void UpDownSpinner::SetRange(int minimum, int maximum) {
    mMin = minimum;
    // std::clamp needs low <= high, so a maximum below the minimum is raised to it: SetRange(5, 3)
    // gives 5 to 5 and both arrows are disabled.
    mMax = std::max(minimum, maximum);
    UpdateArrows();
}

void UpDownSpinner::UpdateArrows() {
    const int value = std::clamp(mBuddy ? mValueOf(mBuddy->text()) : mValue, mMin, mMax);
    mUp->setEnabled(value < mMax);
    mDown->setEnabled(value > mMin);
}

void UpDownSpinner::StepBy(int steps) {
    const int from = std::clamp(mBuddy ? mValueOf(mBuddy->text()) : mValue, mMin, mMax);
    // The sum is made in 64 bits, so a large step is cut to the limits instead of overflowing int.
    const int to = int(std::clamp<qint64>(qint64(from) + steps, mMin, mMax));
    mValue = to;
    const QString text = QString::number(to);
    if (!mBuddy)
        UpdateArrows();
    // With limits 0 to 100 and the text "250", an up step goes from 100 to 100, but the text
    // differs, so it is still replaced by "100" and Changed is emitted.
    if (to == from && (!mBuddy || mBuddy->text() == text))
        return;
    if (mBuddy)
        mBuddy->setText(text);
    emit Changed(to);
}

} // namespace quarvelta
