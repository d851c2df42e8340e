// The link's own commands: read and write controller addresses, list the serial ports.
#include "cli/CliSession.h"

#include "link/Address.h"
#include "link/PortDevices.h"

namespace quarvelta::cli {
namespace {

const QString kEntryAlert = QStringLiteral("ENTRY ALERT");

// A text the wire cannot carry is refused before the port is opened, with the link's message.
bool AddressAccepted(Session& s, const QString& address) {
    const AddressParse p = ParseAddress(address);
    if (p.Ok())
        return true;
    s.UserPrompts().Tell(AddressErrorText(p.error, address), kEntryAlert, PromptIcon::Error);
    return false;
}

// The link's value checks, run before going online so that a refused value costs no traffic.
bool ValueAccepted(Session& s, const QString& address, const QString& value) {
    const ValueCheck check = CleanValueText(value);
    QString message = check.message;
    if (check.value)
        message = RangeMessage(ParseAddress(address).address, *check.value);
    if (message.isEmpty())
        return true;
    s.UserPrompts().Tell(message, kEntryAlert, PromptIcon::Error);
    return false;
}

// After a read or write: false (with why on stderr) unless it reached the board and back.
// A wrong echo is a failure here, although the link itself returns "0" without a word.
bool Succeeded(Session& s, const QString& what) {
    const LinkResult r = s.Link().LastResult();
    if (r == LinkResult::Ok && !s.Link().CommError)
        return true;
    QString why;
    switch (r) {
    case LinkResult::EchoMismatch:
        why = QStringLiteral("the board's echo did not match the byte sent; no value is known");
        break;
    case LinkResult::Busy:
        why = QStringLiteral("the link is busy");
        break;
    case LinkResult::AddressRefused:
    case LinkResult::ValueRefused:
        why = QStringLiteral("refused");
        break;
    case LinkResult::Ok:
    case LinkResult::CommFailure:
        why = QStringLiteral("no answer from the target board");
        break;
    }
    s.Err() << "quarvelta-cli: " << what << ": " << why << '\n';
    s.Err().flush();
    return false;
}

int Usage(Session& s, const char* usage) {
    s.Err() << "usage: quarvelta-cli " << usage << '\n';
    return 2;
}

int RunRead(Session& s) {
    const QStringList& addresses = s.Opts().args;
    if (addresses.isEmpty())
        return Usage(s, "read ADDR...");
    for (const QString& a : addresses)
        if (!AddressAccepted(s, a))
            return 1;
    if (!s.GoOnline())
        return 1;
    for (const QString& a : addresses) {
        const QString value = s.Link().RSRead(a);
        if (!Succeeded(s, QStringLiteral("read %1").arg(a)))
            return 1;
        s.Out() << value << '\n';
        s.Out().flush();
    }
    return 0;
}

int RunWrite(Session& s) {
    const QStringList& args = s.Opts().args;
    if (args.size() != 2)
        return Usage(s, "write ADDR VALUE");
    if (!AddressAccepted(s, args[0]) || !ValueAccepted(s, args[0], args[1]))
        return 1;
    if (!s.GoOnline())
        return 1;
    s.Link().RSWrite(args[0], args[1]);
    return Succeeded(s, QStringLiteral("write %1").arg(args[0])) ? 0 : 1;
}

int RunPorts(Session& s) {
    if (!s.Opts().args.isEmpty())
        return Usage(s, "ports");
    s.Out() << "port  device                 present\n";
    for (const PortDeviceInfo& p : ListPortDevices())
        s.Out() << QStringLiteral("%1  %2  %3\n")
                       .arg(p.number, 4)
                       .arg(p.device, -21)
                       .arg(p.exists ? QStringLiteral("yes") : QStringLiteral("no"));
    s.Out().flush();
    return 0;
}

const CliRegister
    kRead({QStringLiteral("read"),
           QStringLiteral("read ADDR...        print each address' value, one a line"), RunRead});
const CliRegister kWrite({QStringLiteral("write"),
                          QStringLiteral("write ADDR VALUE    write a decimal value to an address"),
                          RunWrite});
const CliRegister kPorts({QStringLiteral("ports"),
                          QStringLiteral("ports               list port numbers, their devices and "
                                         "which are present"),
                          RunPorts});

} // namespace
} // namespace quarvelta::cli
