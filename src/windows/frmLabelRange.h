#pragma once
#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace quarvelta {

class modUtility;

// The label range of a label transfer: sets gLabelFrom, gLabelTo and gTransferCancelled.
class frmLabelRange final : public QDialog {
    Q_OBJECT
public:
    explicit frmLabelRange(modUtility& u, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Ok();
    void Cancel();

    modUtility& mU;
    QRadioButton* optLabels0;
    QRadioButton* optLabels1;
    QLineEdit* txtLabels0;
    QLineEdit* txtLabels1;
};

} // namespace quarvelta
