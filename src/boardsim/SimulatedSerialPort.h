#pragma once
#include "boardsim/BoardModel.h"
#include "link/SerialPort.h"

#include <deque>
#include <optional>

namespace quarvelta {

// The serial port with the board model at its other end, in-process. Answers travel with the
// board's reply delay, measured on the given clock (a fake clock in tests: waits cost nothing).
class SimulatedSerialPort final : public SerialPort {
public:
    SimulatedSerialPort(BoardModel& board, Clock& clock) : mBoard(board), mClock(clock) {}

    void SetPortNumber(int n) override { mPort = n; }
    int PortNumber() const override { return mPort; }
    void SetSettings(const QString& s) override { mSettings = s; }
    QString Settings() const override { return mSettings; }

    bool Open(PortError& error) override;
    void Close() override;
    bool IsOpen() const override { return mOpen; }

    int BytesWaiting() override;
    int ReadByte() override;
    void DiscardInput() override;
    bool Send(const QByteArray& bytes) override;
    bool WaitForByte(MonoTime deadline) override;

    // Opening fails with this error (a missing or busy device).
    void SetOpenError(std::optional<PortError> e) { mOpenError = std::move(e); }
    // The line drops: the port closes as a hung-up device would.
    void DropLine() { Close(); }
    int OpenCount() const { return mOpenCount; }

private:
    struct Pending {
        uint8_t byte;
        MonoTime readyAt;
    };

    BoardModel& mBoard;
    Clock& mClock;
    int mPort = 1;
    QString mSettings = QStringLiteral("9600,n,8,1");
    bool mOpen = false;
    int mOpenCount = 0;
    std::optional<PortError> mOpenError;
    std::deque<Pending> mInput;
};

} // namespace quarvelta
