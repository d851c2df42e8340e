/*
 * Asks for all labels or a range of them and leaves the answer in three fields of the shared
 * modUtility object. The constructor presets them to a cancelled transfer, and only Ok replaces
 * that with the range worked out by NormaliseLabelRange. The event filter on the two text boxes
 * keeps the radio buttons in step with the focus and gives Enter a meaning of its own there.
 */
#include "windows/frmLabelRange.h"

#include "data/DataTransfer.h"
#include "data/modUtility.h"
#include "ui/uiUtility.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvelta {

frmLabelRange::frmLabelRange(modUtility& u, QWidget* parent) : QDialog(parent), mU(u) {
    setObjectName(QStringLiteral("frmLabelRange"));
    setWindowTitle(QStringLiteral("Label Range"));
    setModal(true);

    auto* frame = new QGroupBox(QStringLiteral("Options"), this);
    frame->setObjectName(QStringLiteral("fraOptions"));
    optLabels0 = new QRadioButton(QStringLiteral("All Labels (0-99)"), frame);
    optLabels0->setObjectName(QStringLiteral("optLabels(0)"));
    optLabels1 = new QRadioButton(QStringLiteral("Labels"), frame);
    optLabels1->setObjectName(QStringLiteral("optLabels(1)"));
    txtLabels0 = new QLineEdit(frame);
    txtLabels0->setObjectName(QStringLiteral("txtLabels(0)"));
    txtLabels1 = new QLineEdit(frame);
    txtLabels1->setObjectName(QStringLiteral("txtLabels(1)"));
    auto* lblFrom = new QLabel(QStringLiteral("from:"), frame);
    lblFrom->setObjectName(QStringLiteral("lblLabels(0)"));
    lblFrom->setBuddy(txtLabels0);
    auto* lblTo = new QLabel(QStringLiteral("to:"), frame);
    lblTo->setObjectName(QStringLiteral("lblLabels(1)"));
    lblTo->setBuddy(txtLabels1);
    // The boxes have no validator, so Ok passes on whatever text was typed.
    for (QLineEdit* t : {txtLabels0, txtLabels1}) {
        t->setMaximumWidth(60);
        t->installEventFilter(this);
    }
    optLabels0->setChecked(true);

    auto* grid = new QGridLayout(frame);
    grid->addWidget(optLabels0, 0, 0, 1, 5);
    grid->addWidget(optLabels1, 1, 0);
    grid->addWidget(lblFrom, 1, 1);
    grid->addWidget(txtLabels0, 1, 2);
    grid->addWidget(lblTo, 1, 3);
    grid->addWidget(txtLabels1, 1, 4);

    auto* cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    auto* cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in a text box moves on (the event filter); elsewhere it presses Ok.
    cmdOk->setDefault(true);
    // Push buttons in a dialog are auto-default and become the default when they get the focus;
    // this keeps Cancel from taking that role from Ok.
    cmdCancel->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &frmLabelRange::Ok);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLabelRange::Cancel);
    // Tied to clicked and not to toggled: the event filter checks this button through setChecked,
    // which emits no clicked. With toggled, entering the "to" box could throw the focus back to
    // the "from" box.
    connect(optLabels1, &QRadioButton::clicked, this, [this] { txtLabels0->setFocus(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // Closing the dialog any other way than with Ok cancels the transfer.
    mU.gLabelFrom = 0;
    mU.gLabelTo = 0;
    mU.gTransferCancelled = true;
    adjustSize();
    CenterForm(*this);
}

bool frmLabelRange::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Holds however the focus arrives, by mouse or by Tab. The event is not consumed, so the
        // box still gets its cursor.
        optLabels1->setChecked(true);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // From the first box the focus goes to the second, and from there to Ok. Returning
            // true swallows the key; otherwise the dialog would take it and press its default
            // button, Ok, before the range is complete.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmLabelRange::Ok() {
    // The result can be a cancelled one even though Ok was pressed, and the dialog is accepted all
    // the same. The caller therefore has to look at gTransferCancelled, not at the dialog result.
    // The fields are written before accept(), which ends the dialog.
    const LabelRange r =
        NormaliseLabelRange(optLabels0->isChecked(), txtLabels0->text(), txtLabels1->text());
    mU.gLabelFrom = r.from;
    mU.gLabelTo = r.to;
    mU.gTransferCancelled = r.cancelled;
    accept();
}

void frmLabelRange::Cancel() {
    // The range stays at the 0 and 0 set by the constructor.
    mU.gTransferCancelled = true;
    reject();
}

} // namespace quarvelta
