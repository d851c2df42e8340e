#pragma once
#include <QAbstractSpinBox>

#include <functional>

class QLineEdit;

namespace quarvelta {

// An up-down spinner attached to a text box: only its arrows are shown; a step takes the
// box's number (clamped into the spinner's range), moves it by one within the range, puts it
// into the box and tells the owner.
class UpDown final : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int minimum READ Minimum)
    Q_PROPERTY(int maximum READ Maximum)
public:
    UpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int Minimum() const { return mMinimum; }
    int Maximum() const { return mMaximum; }
    // The value the arrows start from for a text; the owner's rule for its field.
    void SetValueOf(std::function<int(const QString&)> valueOf) { mValueOf = std::move(valueOf); }
    std::function<void(int)> onChange;

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    StepEnabled stepEnabled() const override;

private:
    int Current() const;

    QLineEdit& mBuddy;
    int mMinimum, mMaximum;
    std::function<int(const QString&)> mValueOf;
};

} // namespace quarvelta
