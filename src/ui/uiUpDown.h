#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace quarvelta {

// The up-down spinner attached to a text box: its arrows step the value by 1 within its
// minimum and maximum (no wrap-around) and put the new value into the text box. The value a
// step starts from is the text box's value, held to the limits; by default the text's integer
// value (IntegerValue), or the owner's rule for its field (SetValueOf).
class UpDownSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit UpDownSpinner(QWidget* parent = nullptr);

    // The arrow that cannot step any further from the text box's value is greyed out.
    void SetBuddy(QLineEdit* buddy);
    void SetValueOf(std::function<int(const QString&)> valueOf) {
        mValueOf = std::move(valueOf);
        UpdateArrows();
    }
    int Minimum() const { return mMin; }
    int Maximum() const { return mMax; }
    // Changes the limits only: neither the text nor the value is touched, and no Changed.
    void SetRange(int minimum, int maximum);
    int Value() const { return mValue; }
    // As a click on the up (steps > 0) or down arrow: emits Changed when the value moved.
    void StepBy(int steps);

    QToolButton* UpButton() const { return mUp; }
    QToolButton* DownButton() const { return mDown; }

signals:
    void Changed(int value);

private:
    void UpdateArrows();

    QPointer<QLineEdit> mBuddy;
    std::function<int(const QString&)> mValueOf;
    QToolButton* mUp;
    QToolButton* mDown;
    int mMin = 0;
    int mMax = 100;
    int mValue = 0;
};

} // namespace quarvelta
