/*
 * Finds the boards on the serial ports by sending each port the attention byte and looking for an
 * acknowledge. DetectBoards lists the ports, sets aside those without a device or hardware, and
 * runs ProbeAt once per speed over the rest. A port's state drives the flow: it stays Silent while
 * undecided, and any other state takes it out of the later speeds. Once all speeds are done, the
 * boards found are opened again one by one to read their identity. The text functions turn the
 * findings into messages, and ParsePortList reads a selection of ports.
 */
#include "link/BoardDetection.h"

#include "link/DevicePort.h"
#include "link/LinkObserver.h"
#include "link/PortDeviceSettings.h"
#include "link/PortDevices.h"
#include "link/Protocol.h"
#include "link/RSComm.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <set>

namespace quarvelta {
namespace {

// Bounds the loop in Collect, which a device that sends without pause could otherwise keep
// running.
constexpr qsizetype kMaxAnswerBytes = 64;

struct Candidate {
    // Points into the result's port list, which therefore must not grow or be copied while
    // candidates exist.
    PortFinding* finding = nullptr;
    std::unique_ptr<DevicePort> port;
    bool open = false;
    MonoTime sentAt{};
};

// A port that failed to open or has acknowledged is no longer Silent, so it is not opened at the
// next speed.
bool Undecided(const PortFinding& f) {
    return f.state == PortState::Silent;
}

void OpenAt(Candidate& c, int speed) {
    // Closed first, so that the new speed takes effect with the open that follows.
    c.port->Close();
    c.port->SetSettings(QStringLiteral("%1,n,8,1").arg(speed));
    PortError error;
    c.open = c.port->Open(error);
    if (c.open)
        return;
    PortFinding& f = *c.finding;
    f.reason = error.description;
    // Leaving Silent here is what drops the port from the remaining speeds.
    f.state = error.number == kPortErrorBusy       ? PortState::Busy
              : error.number == kPortErrorNoDevice ? PortState::Absent
                                                   : PortState::NotOpened;
}

// What came back by the deadline: the first byte ends the wait, and whatever else is waiting
// by then is taken with it.
QByteArray Collect(SerialPort& port, MonoTime deadline) {
    QByteArray in;
    // Silence until the deadline gives an empty array, which TakeAnswer reports as no answer.
    if (!port.WaitForByte(deadline))
        return in;
    for (int b = port.ReadByte(); b >= 0 && in.size() < kMaxAnswerBytes; b = port.ReadByte())
        in += char(b);
    return in;
}

// The answer of one port, told to the observer as a greeting of its own.
void TakeAnswer(Candidate& c, int speed, MonoTime deadline, Clock& clock, LinkObserver* observer) {
    PortFinding& f = *c.finding;
    if (observer) {
        observer->OperationBegan(
            LinkOperation::Greeting,
            QStringLiteral("port %1 (%2) at %3, probe")
                .arg(QString::number(f.number), f.device, QString::number(speed)),
            {});
        // The byte went out earlier, in ProbeAt; it is reported only now so that the events of one
        // port stay together and do not mix with those of the others.
        observer->BytesSent(QByteArray(1, char(protocol::kAttention)));
    }
    const QByteArray in = Collect(*c.port, deadline);
    // The first byte alone decides. Noise before an acknowledge makes the answer a wrong echo at
    // this speed.
    const bool board = !in.isEmpty() && uint8_t(in[0]) == protocol::kAcknowledge;
    if (observer) {
        for (char b : in)
            observer->ByteReceived(uint8_t(b));
        LinkOperationEnd end;
        end.outcome = board          ? LinkOutcome::Ok
                      : in.isEmpty() ? LinkOutcome::NoAnswer
                                     : LinkOutcome::WrongEcho;
        // A silent port is charged the time from its own greeting to the common deadline, not the
        // moment at which its turn came.
        end.waited = (in.isEmpty() ? deadline : clock.Now()) - c.sentAt;
        end.probe = true;
        observer->OperationEnded(end);
    }
    // Empty answers are recorded too: FindingText names the speeds tried from this list.
    f.answers.push_back({speed, in});
    if (board) {
        f.state = PortState::Board;
        f.speed = speed;
    }
}

// One speed for every port still undecided: all are opened and greeted at once, then each
// answer is taken by the same deadline, so the ports wait side by side.
void ProbeAt(std::vector<Candidate>& candidates, int speed, Clock& clock, MonoTime wait,
             LinkObserver* observer) {
    for (Candidate& c : candidates)
        if (Undecided(*c.finding))
            OpenAt(c, speed);
    for (Candidate& c : candidates) {
        // Ports decided earlier were closed and are passed over here, as are those that just
        // failed to open.
        if (!c.open)
            continue;
        // Bytes left from before the greeting must not be taken for its answer.
        c.port->DiscardInput();
        c.port->Send(QByteArray(1, char(protocol::kAttention)));
        c.sentAt = clock.Now();
    }
    // Set once, after the last greeting, so the wait is not multiplied: with a wait of 500 ms,
    // three silent ports take about 500 ms together, not 1500.
    const MonoTime deadline = clock.Now() + wait;
    for (Candidate& c : candidates) {
        if (!c.open)
            continue;
        TakeAnswer(c, speed, deadline, clock, observer);
        // Frees the port for the next speed, or for ReadIdentity.
        c.port->Close();
        c.open = false;
    }
}

void ReadIdentity(PortFinding& f, SerialPort& port, Prompts& prompts, Clock& clock,
                  const QString& programDir, LinkObserver* observer) {
    // A full link on the port that ProbeAt has closed, at the speed that was acknowledged. The
    // state stays Board even when this fails: f.board is then empty and f.reason tells why.
    RSComm link(prompts, clock, programDir);
    link.SetObserver(observer);
    link.SetPortOverride(f.number, QString::number(f.speed));
    link.OpenRSComm(port);
    if (!link.OnlineMode) {
        f.reason = QStringLiteral("it did not answer the greeting of the link afterwards");
        // Every path after OpenRSComm has to close the link, this early one included.
        link.CloseRSComm();
        return;
    }
    f.board = ReadBoardSummary(link, &f.reason);
    link.CloseRSComm();
}

QString SpeedsText(const std::vector<SpeedAnswer>& answers) {
    QStringList speeds;
    for (const SpeedAnswer& a : answers)
        speeds << QString::number(a.speed);
    return speeds.join(QStringLiteral(" or ")) + QStringLiteral(" bit/s");
}

QString AnswersText(const std::vector<SpeedAnswer>& answers) {
    QStringList parts;
    // Received bytes are shown in hexadecimal, so 0x15 and 0x3F at 9600 read "at 9600 bit/s: 15
    // 3F".
    for (const SpeedAnswer& a : answers)
        parts << QStringLiteral("at %1 bit/s: %2")
                     .arg(a.speed)
                     .arg(a.bytes.isEmpty() ? QStringLiteral("nothing")
                                            : QString::fromLatin1(a.bytes.toHex(' ').toUpper()));
    return parts.join(QStringLiteral("; "));
}

QString BoardText(const PortFinding& f) {
    QString t = QStringLiteral("board at %1 bit/s").arg(f.speed);
    if (!f.board)
        return t + QStringLiteral("\nits identity could not be read: ") + f.reason;
    const BoardSummary& b = *f.board;
    // The three texts go into one arg call, which replaces in a single pass: a "%2" inside an
    // ident read from the board is not taken for a placeholder.
    return t + QStringLiteral("\nfirmware revision %1, ").arg(b.firmwareRevision) +
           b.faultDescription +
           QStringLiteral("\nprogram ident %1, revision %2, checksum %3")
               .arg(b.programIdent.isEmpty() ? QStringLiteral("(none)") : b.programIdent,
                    b.programRevision, b.programChecksum);
}

} // namespace

QList<PortFinding> DetectionResult::Boards() const {
    QList<PortFinding> boards;
    for (const PortFinding& f : ports)
        if (f.state == PortState::Board)
            boards << f;
    return boards;
}

bool NoUartBehind(const QString& device, const QString& ttyClassDir) {
    // Follows links, so a by-id name leads to the tty whose entry the class folder holds. Every
    // doubtful case (no such file, a path outside /dev, no type entry) answers false, and the port
    // is probed.
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(QStringLiteral("/dev/")))
        return false;
    QFile type(ttyClassDir + u'/' + QFileInfo(real).fileName() + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    return type.readLine(16).trimmed() == "0"; // PORT_UNKNOWN
}

DetectionResult DetectBoards(Prompts& prompts, Clock& clock, const QString& programDir,
                             const DetectionOptions& options) {
    DetectionResult result;
    const PortDeviceMap devices = options.devices ? *options.devices : UserPortDevices(programDir);
    // An empty selection means every listed port. Ports without a device are kept in the result as
    // well, so that they can be reported.
    for (const PortDeviceInfo& p : ListPortDevices(devices))
        if (options.ports.isEmpty() || options.ports.contains(p.number)) {
            PortFinding f;
            f.number = p.number;
            f.device = p.device;
            f.present = p.exists;
            result.ports.append(f);
        }
    std::vector<Candidate> candidates;
    // The port list is complete by now, so the addresses taken below stay valid.
    for (PortFinding& f : result.ports) {
        if (!f.present)
            continue;
        if (NoUartBehind(f.device, options.ttyClassDir)) {
            f.state = PortState::NoHardware;
            continue;
        }
        // Has to be set before ProbeAt, which opens only ports in this state.
        f.state = PortState::Silent; // until something answers
        // No notices: what a server said of the COM-port option is not what Find Board asks.
        auto port = std::make_unique<DevicePort>(clock, QString(), programDir, nullptr);
        port->SetPortDevices(devices);
        port->SetPortNumber(f.number);
        Candidate c;
        c.finding = &f;
        c.port = std::move(port);
        candidates.push_back(std::move(c));
    }
    // Speeds are tried in the order given, and the first one acknowledged is kept.
    for (int speed : options.speeds)
        ProbeAt(candidates, speed, clock, options.answerWait, options.observer);
    for (Candidate& c : candidates) {
        PortFinding& f = *c.finding;
        // Still Silent means no acknowledge at any speed; a single byte at one of them is enough
        // to tell another device from an empty line.
        if (f.state == PortState::Silent)
            for (const SpeedAnswer& a : f.answers)
                if (!a.bytes.isEmpty())
                    f.state = PortState::WrongAnswers;
        if (f.state == PortState::Board)
            ReadIdentity(f, *c.port, prompts, clock, programDir, options.observer);
    }
    return result;
}

QString FindingText(const PortFinding& f) {
    switch (f.state) {
    case PortState::Absent:
        // The reason is filled when the open itself found no device, and empty when the port was
        // never tried.
        return f.reason.isEmpty() ? QStringLiteral("no device") : f.reason;
    case PortState::NoHardware:
        return QStringLiteral("no hardware behind the device (UART type unknown), not probed");
    case PortState::Busy:
        return QStringLiteral("busy, left alone: ") + f.reason;
    case PortState::NotOpened:
        return QStringLiteral("cannot be opened: ") + f.reason;
    case PortState::Silent:
        return QStringLiteral("no answer at ") + SpeedsText(f.answers);
    case PortState::WrongAnswers:
        return QStringLiteral("no board: bytes but no acknowledge (") + AnswersText(f.answers) +
               QStringLiteral("); another device, or a board at another speed");
    case PortState::Board:
        return BoardText(f);
    }
    return {};
}

QString BoardsFoundText(const QList<PortFinding>& boards) {
    if (boards.isEmpty())
        return QStringLiteral("no board found");
    QStringList where;
    for (const PortFinding& b : boards)
        where << QStringLiteral("port %1 (%2) at %3 bit/s")
                     .arg(QString::number(b.number), b.device, QString::number(b.speed));
    return QStringLiteral("%1 board%2 found: ")
               .arg(boards.size())
               .arg(boards.size() == 1 ? "" : "s") +
           where.join(QStringLiteral(", "));
}

std::optional<QList<int>> ParsePortList(const QString& text) {
    // The set sorts and removes duplicates: "5,1-3,2" gives 1, 2, 3, 5.
    std::set<int> numbers;
    const auto number = [](const QString& t) -> std::optional<int> {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        return ok && n >= kFirstPortNumber && n <= kLastPortNumber ? std::optional<int>(n)
                                                                   : std::nullopt;
    };
    for (const QString& part : text.split(u',')) {
        const QStringList range = part.split(u'-');
        // A part without a dash has the same first and last element, so "5" is the range 5 to 5.
        // An empty text, "3-", "1-2-3" and "4-2" all refuse the whole list.
        const std::optional<int> first = number(range.first());
        const std::optional<int> last = number(range.last());
        if (range.size() > 2 || !first || !last || *first > *last)
            return std::nullopt;
        for (int n = *first; n <= *last; ++n)
            numbers.insert(n);
    }
    return QList<int>(numbers.begin(), numbers.end());
}

} // namespace quarvelta
