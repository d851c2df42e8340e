#pragma once
#include "link/Address.h"
#include "link/Clock.h"
#include "link/Prompts.h"
#include "link/SerialPort.h"

#include <QString>
#include <array>
#include <functional>

namespace quarvelta {

// How the last RSRead / RSWrite ended; the spec'd flags (CommError, the "0" of a failed read)
// cannot tell a wrong echo or a refused text from a value, so callers that must know look here.
enum class LinkResult {
    Ok,
    CommFailure,    // no reply, port not open, or CommError already set
    EchoMismatch,   // the board answered with another byte than expected
    AddressRefused, // the address text names no byte the wire can carry
    ValueRefused,   // the value text was refused ("ENTRY ALERT")
    Busy,           // another link operation (or one of its prompts) is in progress
};

// The one object through which the program reaches the target board.
class RSComm {
public:
    RSComm(Prompts& prompts, Clock& clock, QString programDir);
    RSComm(const RSComm&) = delete;
    RSComm& operator=(const RSComm&) = delete;

    // Public flags (read and written by any part).
    bool OnlineMode = false;
    bool CommError = false;
    bool CommErrorAlert = false;
    int TargetboardType = 0;

    // Connection.
    QString CommSettingsFile() const;
    void OpenRSComm(SerialPort& CommObj);
    void CloseRSComm();

    // Reads and writes of controller addresses.
    QString RSRead(const QString& Add);
    void RSWrite(const QString& Add, const QString& DataValue);

    // Address helpers.
    bool ValidAdd(const QString& Var, int TargetBoardIndex) const {
        return quarvelta::ValidAdd(Var, TargetBoardIndex);
    }
    QString EquateAdd(const QString& Var, int TargetBoardIndex) const {
        return quarvelta::EquateAdd(Var, TargetBoardIndex);
    }
    int16_t Dec2Octal(int16_t DecNum) const { return quarvelta::Dec2Octal(DecNum); }
    int16_t Octal2Dec(int16_t OctNum) const { return quarvelta::Octal2Dec(OctNum); }
    QString MarkHex2HEX(const QString& MarkHEX) const { return quarvelta::MarkHex2HEX(MarkHEX); }
    QString HEX2MarkHEX(const QString& HexCode) const { return quarvelta::HEX2MarkHEX(HexCode); }

    // Beyond the flags: how the last read or write ended, whether an operation is running, and
    // the port and speed in effect after the last initialisation.
    LinkResult LastResult() const { return mLastResult; }
    bool Busy() const { return mBusy > 0; }
    int PortNumber() const { return mPortNumber; }
    QString PortSpeed() const { return mPortSpeed; }
    const QString& ProgramDir() const { return mProgramDir; }
    Prompts& UserPrompts() { return mPrompts; }

    // "Let pending window events run": the shell installs its own; the default does nothing.
    void SetPumpEvents(std::function<void()> pump) { mPumpEvents = std::move(pump); }

    // --- Board identity, program files and transfers, PLS channels (declared with them) ---

    static constexpr int kNoReply = 9999;
    static constexpr uint8_t kAttention = 0xFF;
    static constexpr uint8_t kAcknowledge = 0x55;

private:
    // Connection (link settings file, port).
    void InitializeRSComm(SerialPort& CommObj);
    bool ReadSettingsFile(QString& error);
    bool WriteSettingsFile(QString& error);

    // Byte exchange and modes.
    int ExchangeByte(int value, bool noReply, bool discardFirst);
    bool WaitTimedOut(MonoTime& deadline, int& timeouts);
    bool SetLinkMode(int mode, int modeByte);
    QString ReadAddress(const QString& Add);
    void WriteAddress(const QString& Add, const QString& DataValue);
    bool ReadBytes(const ParsedAddress& a, std::array<int, 4>& bytes);
    bool SendEchoed(int value);
    bool RefuseEntry(const QString& message, LinkResult why);

    // Keeps Busy() true for the length of a public operation.
    class Guard {
    public:
        explicit Guard(RSComm& c) : mC(c) { ++mC.mBusy; }
        ~Guard() { --mC.mBusy; }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        RSComm& mC;
    };

    Prompts& mPrompts;
    Clock& mClock;
    QString mProgramDir;
    std::function<void()> mPumpEvents = [] {};

    SerialPort* CommObj = nullptr;
    bool InitFailed = false;
    int LinkMode = 0;
    bool WriteFailed = false;
    int mPortNumber = 1;
    QString mPortSpeed = QStringLiteral("9600");
    int mSettingsError = 0; // error number of the last settings-file failure

    // Memory of the previous read: its text and its own parse, so that a write in between
    // (which parses its own address) cannot change what a repeated read of the text means.
    QString LastReadAddress;
    ParsedAddress mLastReadParse;

    LinkResult mLastResult = LinkResult::Ok;
    int mBusy = 0;
};

} // namespace quarvelta
