/*
 * Shows one live value read over the link, a shared system message, and a button that writes the
 * alarm reset. The constructor builds the widgets, and the two Prepare methods switch them between
 * online and offline. RefreshOnlineStep reads the value, while ShowSharedState copies the message
 * from the shell's shared utility object and needs no link read of its own.
 */
#include "windows/frmMain.h"

#include "data/modUtility.h"
#include "link/RSComm.h"
#include "ui/BackgroundUpdate.h"
#include "ui/uiPrompts.h"
#include "ui/uiUtility.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvelta {

frmMain::frmMain(ShellContext& shell, QWidget* parent)
    : RefreshingWindow(shell, parent), mAddress(QString::fromLatin1(kSpeedAddress)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Main Display"));

    fraDisplay0 = new QGroupBox(QStringLiteral("Machine CPM"), this);
    fraDisplay0->setObjectName(QStringLiteral("fraDisplay(0)"));
    lblDisplay0 = new QLabel(QStringLiteral("0"), fraDisplay0);
    lblDisplay0->setObjectName(QStringLiteral("lblDisplay(0)"));
    lblDisplay0->setAlignment(Qt::AlignCenter);
    QFont big = lblDisplay0->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblDisplay0->setFont(big);
    (new QVBoxLayout(fraDisplay0))->addWidget(lblDisplay0);

    fraDisplay1 = new QGroupBox(QStringLiteral("Alarm Reset"), this);
    fraDisplay1->setObjectName(QStringLiteral("fraDisplay(1)"));
    cmdAlarmReset = new QPushButton(QStringLiteral("&Reset Alarms"), fraDisplay1);
    cmdAlarmReset->setObjectName(QStringLiteral("cmdAlarmReset"));
    (new QVBoxLayout(fraDisplay1))->addWidget(cmdAlarmReset);
    connect(cmdAlarmReset, &QPushButton::clicked, this, &frmMain::AlarmReset);

    auto* fraMessageDisplay = new QGroupBox(QStringLiteral("Messages"), this);
    fraMessageDisplay->setObjectName(QStringLiteral("fraMessageDisplay"));
    txtMessageDisplay = new QPlainTextEdit(fraMessageDisplay);
    txtMessageDisplay->setObjectName(QStringLiteral("txtMessageDisplay"));
    txtMessageDisplay->setReadOnly(true);
    // The style hint makes Qt choose another typewriter font where no family called Monospace is
    // installed, which keeps message columns aligned.
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    txtMessageDisplay->setFont(fixed);
    (new QVBoxLayout(fraMessageDisplay))->addWidget(txtMessageDisplay);

    // Takes the focus so that no other control keeps it.
    cmdDefault = MakeFocusSink(*this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(fraDisplay0, 0, 0);
    grid->addWidget(fraDisplay1, 0, 1);
    // The message box spans both columns, and its row gets all the spare height.
    grid->addWidget(fraMessageDisplay, 1, 0, 1, 2);
    grid->setRowStretch(1, 1);
}

// The speed label is enabled but not filled here; it keeps its old text until the first good read.
void frmMain::PrepareOnline() {
    cmdAlarmReset->setEnabled(true);
    lblDisplay0->setEnabled(true);
    fraDisplay0->setEnabled(true);
    fraDisplay1->setEnabled(true);
    // The focus is placed explicitly so that the reset button does not hold it and react to a
    // stray key press.
    cmdDefault->setFocus();
}

void frmMain::PrepareOffline() {
    cmdAlarmReset->setEnabled(false);
    lblDisplay0->setEnabled(false);
    // The dash replaces the last speed, which would otherwise look current while offline.
    lblDisplay0->setText(QStringLiteral("-"));
    fraDisplay0->setEnabled(false);
    fraDisplay1->setEnabled(false);
    cmdDefault->setFocus();
}

void frmMain::ShowSharedState() {
    // The comparison uses the raw message, not the converted text, so mShownMessage must hold the
    // raw form as well.
    const QString& message = Shell().Utility().gSystemMessage;
    if (message == mShownMessage)
        return; // rewriting the same text would lose the user's selection and scroll position
    mShownMessage = message;
    txtMessageDisplay->setPlainText(QtPrompts::DisplayText(message));
}

// The step number is ignored because OnlineStepCount() is 1 and each pass reads the same address.
bool frmMain::RefreshOnlineStep(int) {
    RSComm& link = Shell().Link();
    mDataRead = link.RSRead(mAddress);
    if (link.CommError)
        return false;
    // Only the label gets the trimmed text; mDataRead keeps the answer as it was returned.
    if (link.LastResult() == LinkResult::Ok) // a wrong echo is not the speed: keep the last one
        lblDisplay0->setText(mDataRead.trimmed());
    return true;
}

void frmMain::AlarmReset() {
    RSComm& link = Shell().Link();
    // Nothing is written while the link has a communication error. The press is dropped, not
    // queued, so the user has to press again later.
    if (!link.CommError)
        link.RSWrite(QString::fromLatin1(kAlarmResetAddress), QStringLiteral("1"));
}

} // namespace quarvelta
