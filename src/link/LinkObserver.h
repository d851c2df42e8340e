#pragma once
// What an observer of the link is told: operations as they begin and end, and the bytes on the
// wire between. The link calls an observer only while one is set (RSComm::SetObserver), so a
// link that nobody watches does nothing more than test one pointer.
#include "link/Clock.h"
#include "link/SerialPort.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quarvelta {

enum class LinkOperation {
    Greeting,      // attention answered by the acknowledge: opening, closing, a probe
    ModeSwitch,    // attention and a mode byte
    Read,          // one address text read
    Write,         // one address text written (a repeat after a wrong echo is a second one)
    ProgramRecord, // one program-load record and its sum
    Exchange,      // bytes outside the operations above (PLS commands, program-load mode)
};

enum class LinkOutcome {
    Ok,
    WrongEcho,     // an answer other than the one expected (a wrong sum for a record)
    NoAnswer,      // no byte in time, or nothing could be sent (port closed, CommError set)
    Refused,       // the address or value text was refused; nothing was sent
    PortNotOpened, // the greeting could not start: the port did not open
};

struct LinkOperationEnd {
    LinkOutcome outcome = LinkOutcome::Ok;
    QString value;                  // a read's value text
    PortError portError;            // PortNotOpened: why
    std::optional<MonoTime> waited; // how long it waited, when the observer cannot time it
    bool probe = false;             // a probe of a port: silence is an answer, not a fault
};

// Operations nest: the mode switch of a read begins and ends inside the read, and the bytes
// between belong to the innermost operation. Bytes outside any operation are exchanges of
// their own. Every call comes from the link's own thread, while the link is busy.
class LinkObserver {
public:
    virtual ~LinkObserver() = default;
    // subject: the address text; the port for a greeting; the mode for a mode switch.
    virtual void OperationBegan(LinkOperation op, const QString& subject, const QString& value) = 0;
    virtual void OperationEnded(const LinkOperationEnd& end) = 0;
    virtual void BytesSent(const QByteArray& bytes) = 0;
    virtual void ByteReceived(uint8_t byte) = 0;
    // A reply's deadline passed; the link resynchronises next (the rest of a sequence the board
    // counts, then attention) or asks the user.
    virtual void ReplyTimedOut() = 0;
    // The link is about to ask the user to retry or cancel (it waits for the answer).
    virtual void AskingUser() = 0;
};

} // namespace quarvelta
