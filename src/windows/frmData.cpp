#include "windows/frmData.h"

#include "data/modUtility.h"
#include "link/RSComm.h"
#include "ui/uiControlNames.h"
#include "ui/uiUtility.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

constexpr const char* kResetAddress = "B43";

} // namespace

QString CountText(qint64 count) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count);
}

frmData::frmData(ShellContext& shell, QWidget* parent) : RefreshingWindow(shell, parent) {
    setObjectName(QStringLiteral("frmData"));
    setWindowTitle(QStringLiteral("Shift Data"));
    mHigh.fill(-1);

    cmdDefault = MakeFocusSink(*this);
    mFields = new EntryFieldBinding(*this, *this, shell.UserPrompts(), *cmdDefault);

    lblDescription[0] = new QLabel(QStringLiteral("Ductor Number:"), this);
    const EntryFieldWidgets w = MakeEntryField(*this, QStringLiteral("Data"), -1, 0, 8);
    txtData = w.text;
    updData = w.spinner;
    txtData->setText(QStringLiteral("0"));
    w.row->setFixedWidth(60);
    lblDescription[0]->setBuddy(txtData);
    EntryFieldOptions options(QStringLiteral("Spindle #1 Trip Offset:"));
    options.checkLow = false; // a negative number is accepted; the message says 0 all the same
    options.shownLow = 0;
    options.entryValue16 = true;
    mFields->Bind(*txtData, *updData, options);
    cmdResetCounts = new QPushButton(QStringLiteral("&Reset Counts"), this);
    cmdResetCounts->setObjectName(QStringLiteral("cmdResetCounts"));
    connect(cmdResetCounts, &QPushButton::clicked, this, &frmData::ResetCounts);

    auto* reset = new QHBoxLayout;
    reset->addWidget(lblDescription[0]);
    reset->addWidget(w.row);
    reset->addWidget(cmdResetCounts);
    reset->addStretch(1);

    auto* counts = new QGridLayout;
    for (int i = 1; i <= kCounts; ++i) {
        lblDescription[size_t(i)] = new QLabel(QStringLiteral("#%1").arg(i), this);
        lblData[size_t(i)] = new QLabel(QStringLiteral("0"), this);
        lblData[size_t(i)]->setObjectName(Indexed("lblData", i));
        lblData[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lblData[size_t(i)]->setMinimumWidth(110);
        lblData[size_t(i)]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        counts->addWidget(lblDescription[size_t(i)], i - 1, 0);
        counts->addWidget(lblData[size_t(i)], i - 1, 1);
    }
    for (int i = 0; i <= kCounts; ++i)
        lblDescription[size_t(i)]->setObjectName(Indexed("lblDescription", i));

    auto* column = new QVBoxLayout;
    column->addLayout(reset);
    column->addLayout(counts);
    column->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(column);
    page->addStretch(1);
}

void frmData::Prepare(bool online) {
    // Offline the window only shows counts, whatever the offline-editing choice.
    mFields->AbandonEditing();
    cmdResetCounts->setEnabled(online);
    updData->setEnabled(online);
    txtData->setEnabled(online);
    txtData->setText(QStringLiteral("0"));
    for (int i = 0; i <= kCounts; ++i) {
        lblDescription[size_t(i)]->setEnabled(online);
        if (i > 0)
            lblData[size_t(i)]->setEnabled(online);
    }
}

void frmData::PrepareOnline() {
    mHigh.fill(-1); // the board may have changed while offline
    Prepare(true);
}

void frmData::PrepareOffline() {
    Prepare(false);
}

// One word of count `count` (offset 0: low, 2: high); false when it was not read.
bool frmData::ReadWord(int count, int offset, int* value) {
    RSComm& link = Shell().Link();
    mDataRead = link.RSRead(QStringLiteral("W%1").arg(940 + 4 * count + offset));
    if (link.CommError || link.LastResult() != LinkResult::Ok) {
        mHigh[size_t(count)] = -1;
        return false;
    }
    *value = IntegerValue(mDataRead);
    return true;
}

void frmData::ShowCount(int count, int high) {
    const bool steady = mHigh[size_t(count)] == high;
    mHigh[size_t(count)] = high;
    if (!steady)
        return; // rolled over meanwhile: the next pass shows it
    const qint64 value = qint64(high) * 10000 + mLow;
    mDataRead = QString::number(value);
    lblData[size_t(count + 1)]->setText(CountText(value));
}

bool frmData::RefreshOnlineStep(int step) {
    const int count = step / kStepsPerCount;
    int word = 0;
    switch (step % kStepsPerCount) {
    case 0: // the high word before the low one, when the last pass left none
        if (mHigh[size_t(count)] < 0 && ReadWord(count, 2, &word))
            mHigh[size_t(count)] = word;
        break;
    case 1:
        if (mHigh[size_t(count)] >= 0 && ReadWord(count, 0, &word))
            mLow = word;
        break;
    default:
        if (mHigh[size_t(count)] >= 0 && ReadWord(count, 2, &word))
            ShowCount(count, word);
        break;
    }
    return !Shell().Link().CommError;
}

void frmData::RefreshOffline() {
    const modUtility& u = Shell().Utility();
    for (int i = 0; i < kCounts; ++i)
        lblData[size_t(i + 1)]->setText(CountText(u.gDataSet.Value[size_t(ShiftItem(i))]));
}

void frmData::ResetCounts() {
    mFields->State().DisarmEscape();
    const int32_t n = IntegerValue(txtData->text());
    // The field's check holds n to at most 8; a text that reached the button unchecked (by its
    // access key) and would ask for a mask the byte cannot hold writes nothing. Ductor numbers
    // below 1 other than 0 give a mask of 0, as 2^(n - 1) rounds to 0.
    if (n > 8)
        return;
    const int mask = n == 0 ? 255 : n < 1 ? 0 : 1 << (n - 1);
    RSComm& link = Shell().Link();
    if (link.OnlineMode && !link.CommError) {
        link.RSWrite(QLatin1String(kResetAddress), QString::number(mask));
        mFields->HoldRefresh();
    }
}

} // namespace quarvelta
