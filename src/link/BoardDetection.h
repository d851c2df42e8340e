#pragma once
// Finding the board: every port number whose device is present (or is a network address of a
// serial device server) is greeted (the attention byte,
// which a board answers with the acknowledge) at each speed, side by side, and nothing more is
// sent to a port unless the greeting was answered; a board that answered is then asked for its
// identity the ordinary way. A port that is busy (another program holds it) is left untouched,
// and so is a legacy serial device with no UART behind it.
#include "link/BoardSummary.h"
#include "link/Clock.h"
#include "link/PortDevices.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace quarvelta {

class LinkObserver;
class Prompts;

struct DetectionOptions {
    QList<int> ports; // the port numbers to look at; empty: all of them
    QList<int> speeds = {9600, 19200};
    MonoTime answerWait = std::chrono::milliseconds(200); // per speed, for all ports at once
    LinkObserver* observer = nullptr;                     // sees the probes and the identity reads
    QString ttyClassDir = QStringLiteral("/sys/class/tty"); // where a UART's type is found
    // The devices the user gave port numbers; unset: those saved in the user's settings.
    std::optional<PortDeviceMap> devices;
};

enum class PortState {
    Absent,       // no device
    NoHardware,   // a device node without a UART behind it
    Busy,         // another program holds the port
    NotOpened,    // it cannot be opened for another reason (permission, not a serial port)
    Silent,       // no byte came back at any speed
    WrongAnswers, // bytes came back, but never the acknowledge
    Board,        // the greeting was answered
};

struct SpeedAnswer {
    int speed = 0;
    QByteArray bytes; // what came back to the greeting
};

struct PortFinding {
    int number = 0;
    QString device;
    bool present = false;
    PortState state = PortState::Absent;
    QString reason;                   // Busy, NotOpened: why; Board: what could not be read
    int speed = 0;                    // Board: the speed that answered
    std::vector<SpeedAnswer> answers; // each speed tried, in order
    std::optional<BoardSummary> board;
};

struct DetectionResult {
    QList<PortFinding> ports;
    QList<PortFinding> Boards() const;
};

// The link's prompts and clock; programDir finds the fault descriptions.
DetectionResult DetectBoards(Prompts& prompts, Clock& clock, const QString& programDir,
                             const DetectionOptions& options);

// What answered on a port, in words ("board at 19200 bit/s", "no answer at 9600 or 19200
// bit/s", "busy: ..."); for a board, its identity on the following lines.
QString FindingText(const PortFinding& finding);
// "no board found", "1 board found: port 2 (/dev/ttyUSB0) at 19200 bit/s", "2 boards found: ..."
QString BoardsFoundText(const QList<PortFinding>& boards);

// "1-8", "1,3,17-20": the port numbers, in order, each once; nothing when the text is not such
// a list of numbers within 1..99.
std::optional<QList<int>> ParsePortList(const QString& text);

// Whether a device is a serial port whose UART type is unknown (a legacy ttyS with no hardware
// behind it), as the system's tty class folder says; false where it says nothing.
bool NoUartBehind(const QString& device, const QString& ttyClassDir);

} // namespace quarvelta
