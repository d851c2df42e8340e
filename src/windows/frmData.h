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
    int OnlineStepCount() override { return kCounts; }
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override;

    // The ductor number is only kept for Reset Counts: an accepted entry goes nowhere.
    void CommitEntry(int, int32_t) override {}
    void Prepare(bool online);
    void ResetCounts();

    std::array<QString, kCounts> mAddress;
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
