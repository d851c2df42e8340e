#pragma once
#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;

namespace quarvelta {

// The wait box: a small box without caption or buttons that asks the user to stand by. In wait
// mode 1 it runs the report job once it is on the screen, then closes itself; the caller tells
// the job's outcome after exec() has returned, so that no message ever stands behind the box.
class frmWaitDisplay final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPrintReport = 1;

    frmWaitDisplay(int waitMode, std::function<void()> job, QWidget* parent = nullptr);

    QString Text() const;

public slots:
    // Esc does not close it: the box goes when its work is done.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void RunReport();

    int mWaitMode;
    std::function<void()> mJob;
    QLabel* lblWaitDisplay;
    QTimer mStart; // the work starts once the box has been painted
    bool mDone = false;
};

} // namespace quarvelta
