#pragma once
#include "link/Clock.h"

#include <QByteArray>
#include <QString>

namespace quarvelta {

// The numbers of a port's failures to open, by their cause.
constexpr int kPortErrorNoDevice = 8002;    // the device does not exist
constexpr int kPortErrorBusy = 8005;        // another program holds it
constexpr int kPortErrorUnavailable = 8010; // any other reason (permission, not a serial port)

// Why a port could not be opened: the parts of a "Comm Port Error" message.
struct PortError {
    int number = 0;
    QString source;      // the component that raised it, e.g. "QUARVELTA.SerialPort"
    QString description; // names the device and the system's reason
};

// The serial port control as the link sees it. Implementations: the real port (a tty or a
// pseudo-terminal), a line behind a serial device server (raw TCP or RFC 2217), and the
// in-process simulated board.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual void SetPortNumber(int n) = 0;
    virtual int PortNumber() const = 0;
    // "9600,n,8,1" or "19200,n,8,1".
    virtual void SetSettings(const QString& settings) = 0;
    virtual QString Settings() const = 0;

    virtual bool Open(PortError& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual int BytesWaiting() = 0;
    // One received byte, or -1 when none is waiting.
    virtual int ReadByte() = 0;
    virtual void DiscardInput() = 0;
    virtual bool Send(const QByteArray& bytes) = 0;
    // Block until at least one byte is waiting or the deadline (on the link's clock) passes;
    // true when a byte is waiting. Never spins: it sleeps in the system until data or deadline.
    virtual bool WaitForByte(MonoTime deadline) = 0;
    // Whether the line is reached over a network (a serial device server), whose own delays
    // add to every exchange.
    virtual bool OverNetwork() const { return false; }
};

} // namespace quarvelta
