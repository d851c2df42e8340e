#pragma once
#include "ui/uiEntryField.h"
#include "ui/uiRefreshingWindow.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quarvelta {

// The Shift Data window: the cycling counts of the eight ductors, live while online and from
// the working data set while offline, and the reset of one ductor's count or of all of them.
//
// A count is a double (high word x 10000 + low word). Read as one double it holds the link for
// 8 exchanges (over 40 ms at 9600 bit/s); the window reads it as words, one per step: the low
// word, then the high word. The count is shown only when the high word read after the low one
// equals the high word read before it (the previous pass's, or one read first when none is
// known), so a count that rolls over between its two words is never shown torn: it is shown
// on the next pass.
class frmData final : public RefreshingWindow, private EntryFieldClient {
    Q_OBJECT
public:
    static constexpr int kCounts = 8;
    explicit frmData(ShellContext& shell, QWidget* parent = nullptr);

    const EntryFieldBinding& Fields() const { return *mFields; }
    const QString& DataRead() const { return mDataRead; }

private:
    void PrepareOnline() override;
    void PrepareOffline() override;
    // Per count: the high word when none is known yet, the low word, the high word.
    static constexpr int kStepsPerCount = 3;
    int OnlineStepCount() override { return kCounts * kStepsPerCount; }
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override;

    // The ductor number is only kept for Reset Counts: an accepted entry goes nowhere.
    void CommitEntry(int, int32_t) override {}
    void Prepare(bool online);
    void ResetCounts();

    bool ReadWord(int count, int offset, int* value);
    void ShowCount(int count, int high);

    std::array<int, kCounts> mHigh{}; // the high word read last; -1: none known
    int mLow = 0;
    QString mDataRead;

    std::array<QLabel*, kCounts + 1> lblDescription{};
    std::array<QLabel*, kCounts + 1> lblData{}; // 1..8
    QLineEdit* txtData;
    UpDownSpinner* updData;
    QPushButton* cmdResetCounts;
    QPushButton* cmdDefault;
    EntryFieldBinding* mFields;
};

// A count as the window shows it: a whole number with the digit grouping of the user's number
// format ("12,345").
QString CountText(qint64 count);

} // namespace quarvelta
