#pragma once
#include "ui/uiRefreshingWindow.h"

#include <array>

class QGroupBox;
class QLabel;

namespace quarvelta {

// The I/O States window: read-only and live while online, the processor board's inputs,
// analog values and resolver values, and the bits of the two I/O slots. Offline it shows "-"
// everywhere, greyed. It writes nothing.
class frmDisplayIO final : public RefreshingWindow {
    Q_OBJECT
public:
    static constexpr int kBoardRows = 11; // lblr2630(0..10)
    static constexpr int kSlotRows = 16;  // lblSlot00(0..15), lblSlot01(0..15)
    explicit frmDisplayIO(ShellContext& shell, QWidget* parent = nullptr);

    const QString& DataRead() const { return mDataRead; }

private:
    void PrepareOnline() override { Prepare(true); }
    void PrepareOffline() override { Prepare(false); }
    int OnlineStepCount() override;
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override {}

    void Prepare(bool enabled);
    static void ShowState(QLabel& label, bool on);

    QString mDataRead;
    std::array<QGroupBox*, 3> fraBMIO{};
    std::array<QLabel*, kBoardRows> lblr2630{};
    std::array<QLabel*, kBoardRows> lblr2630State{};
    std::array<QLabel*, kSlotRows> lblSlot00{};
    std::array<QLabel*, kSlotRows> lblSlot00State{};
    std::array<QLabel*, kSlotRows> lblSlot01{};
    std::array<QLabel*, kSlotRows> lblSlot01State{};
};

} // namespace quarvelta
