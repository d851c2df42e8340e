#pragma once
#include "link/SerialPort.h"

namespace quarvelta::test {

// A port that hands everything to another one; tests derive from it to lose or spoil bytes on
// their way between the link and the simulated board.
class ForwardingPort : public SerialPort {
public:
    explicit ForwardingPort(SerialPort& inner) : mIn(inner) {}

    void SetPortNumber(int n) override { mIn.SetPortNumber(n); }
    int PortNumber() const override { return mIn.PortNumber(); }
    void SetSettings(const QString& s) override { mIn.SetSettings(s); }
    QString Settings() const override { return mIn.Settings(); }
    bool Open(PortError& e) override { return mIn.Open(e); }
    void Close() override { mIn.Close(); }
    bool IsOpen() const override { return mIn.IsOpen(); }
    int BytesWaiting() override { return mIn.BytesWaiting(); }
    int ReadByte() override { return mIn.ReadByte(); }
    void DiscardInput() override { mIn.DiscardInput(); }
    bool Send(const QByteArray& bytes) override { return mIn.Send(bytes); }
    bool WaitForByte(MonoTime deadline) override { return mIn.WaitForByte(deadline); }

protected:
    SerialPort& mIn;
};

} // namespace quarvelta::test
