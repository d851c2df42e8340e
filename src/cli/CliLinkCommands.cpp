// The link's own commands: read and write controller addresses, list the serial ports.
#include "cli/CliErrors.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"

#include "cli/CliStop.h"

#include "link/Address.h"
#include "link/ExactAddress.h"
#include "link/LinkTrace.h"
#include "link/PortDeviceSettings.h"
#include "link/PortDevices.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QJsonObject>

#include <limits>
#include <optional>

namespace quarvelta::cli {
namespace {

// Implements the read, write and ports commands and registers each one with its name, help text
// and run function. Read and write first check their arguments against the exact address and value
// forms, then go online, and call the link. Succeeded then turns the link's last result into a
// message and a true or false from which the exit status is chosen. Ports opens no connection and
// lists the configured devices. Read and ports share the record shape of CliOutput for CSV and
// JSON, while their plain text is printed directly.
const QString kEntryAlert = QStringLiteral("ENTRY ALERT");

// The address forms of the manual, exactly: any other text (one the link would still make an
// address of, such as 690 or X31, included) is refused with the link's message before the
// port is opened.
bool AddressAccepted(Session& s, const QString& address) {
    // The parse result is used here for its verdict and its error alone; the parsed address is
    // dropped, and callers go on passing the typed text to the link.
    const AddressParse p = ParseExactAddress(address);
    if (p.Ok())
        return true;
    s.UserPrompts().Tell(AddressErrorText(p.error, address), kEntryAlert, PromptIcon::Error);
    return false;
}

// A whole number in digits within the address' width. A text the link's check refuses gets
// the link's message; one the link would clean into another number ("1,5" and "1.5" into 15,
// "1 2" into 12, "" into 0) is refused as well, since what it wrote would not be what was
// typed.
bool ValueAccepted(Session& s, const QString& address, const QString& value) {
    // The parse is not checked again here, so the address must already have passed
    // AddressAccepted. RunWrite ensures this by testing the address first in a short-circuit "or".
    const ParsedAddress a = ParseExactAddress(address).address;
    // The limit follows the address' width: for B690 the largest value is 255, so 180 is accepted
    // here and 300 goes on to the choice of message below.
    if (WholeNumber(value, MaxValue(a)))
        return true;
    const ValueCheck check = CleanValueText(value);
    QString message = check.message;
    // A second parse with the widest limit tells a number that is merely too large from a text
    // that is no number. For B690, 300 passes it and gets the range message, while "1.5" fails it
    // and leaves the message empty.
    if (message.isEmpty() && WholeNumber(value, std::numeric_limits<uint64_t>::max()))
        message = RangeMessage(a, *check.value);
    // An empty message at this point means the link's check had no objection although the text is
    // not plain digits, so the refusal has to be worded here.
    if (!message.isEmpty())
        s.UserPrompts().Tell(message, kEntryAlert, PromptIcon::Error);
    else
        Fail(s,
             QStringLiteral("\"%1\" is not a whole number: a value is written in digits only, "
                            "without a sign, decimal point, comma, space or unit")
                 .arg(value),
             kUsageError);
    return false;
}

// After a read or write: false (with why on stderr) unless it reached the board and back.
// A wrong echo is a failure here, although the link itself returns "0" without a word.
bool Succeeded(Session& s, const QString& what, QString* reason = nullptr) {
    // LastResult describes the latest link operation, so this must run straight after the read or
    // write it judges, with no other link call between.
    const LinkResult r = s.Link().LastResult();
    // Both signs are needed: a result of Ok with CommError set still counts as a failure and gets
    // the "no answer" reason in the switch below.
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
    // The status Fail returns is not used: callers choose their own from the false, RunRead to end
    // its reading and RunWrite as its exit status.
    Fail(s, what + QStringLiteral(": ") + why);
    // RunRead passes the record's error field here, so the bare reason, without the "read ADDR"
    // prefix, ends up in the CSV or JSON row.
    if (reason != nullptr)
        *reason = why;
    return false;
}

constexpr const char* kFormatText = "text (the default), csv or json: see below";

// What a read gave: the value as printed, or why there is none.
struct ReadOutcome {
    // One entry per address asked for. Whether value is set decides if the read succeeded; error
    // may hold leftover preset text beside a value and must not be tested for success.
    QString address;
    std::optional<QString> value; // "****" for the colour-control passcode
    QString error;
};

// The values of a read in a shape for programs: every address asked for, in order, and each
// one without a value (the one that failed, those after it) null with the reason.
void WriteReads(Session& s, ExportFormat format, const QList<ReadOutcome>& reads) {
    Records r;
    r.listKey = QStringLiteral("values");
    r.columns = {QStringLiteral("address"), QStringLiteral("value"), QStringLiteral("error")};
    for (const ReadOutcome& o : reads) {
        // The record gets either a value or an error, never both; the column left out is written
        // as null in JSON and as an empty cell in CSV.
        QJsonObject record{{QStringLiteral("address"), o.address}};
        if (o.value)
            record.insert(QStringLiteral("value"), ReadValue(*o.value));
        else
            record.insert(QStringLiteral("error"), o.error);
        r.records << record;
    }
    WriteRecords(s, format, r);
}

int RunRead(Session& s) {
    // A copy, because TakeFormat removes its words from the list and what is left must be
    // addresses alone. An unknown option therefore stays behind and is refused as an address.
    QStringList addresses = s.Opts().args;
    const std::optional<ExportFormat> format = TakeFormat(s, addresses);
    if (!format || addresses.isEmpty())
        return ShowUsage(s, QStringLiteral("read"));
    // The whole list is checked before going online, so one bad address at the end means that none
    // of the earlier ones is read.
    for (const QString& a : addresses)
        if (!AddressAccepted(s, a))
            return ShowUsage(s, QStringLiteral("read"));
    if (!s.GoOnline())
        return kFailed;
    QList<ReadOutcome> reads;
    int status = kDone;
    for (const QString& a : addresses) {
        // The preset error is the right one for addresses after a failed read. It is overwritten
        // after a stop or when this read itself fails, and ignored when a value is set.
        ReadOutcome o{a, std::nullopt, QStringLiteral("not read: an earlier read failed")};
        // Testing for kDone makes the stop message appear once and keeps an earlier failure's
        // status. While the status is kDone each entry in reads is a success: a stop before the
        // third of five addresses says "stopped after 2 of 5 reads".
        if (status == kDone && StopRequested()) {
            status = kStopped;
            Fail(s,
                 QStringLiteral("stopped after %1 of %2 reads")
                     .arg(reads.size())
                     .arg(addresses.size()),
                 kStopped);
        }
        if (status == kStopped)
            o.error = QStringLiteral("not read: stopped");
        // After a failure or stop the loop runs on without touching the link, so that the
        // remaining addresses still get their rows.
        if (status == kDone) {
            const QString value = s.Link().RSRead(a);
            if (Succeeded(s, QStringLiteral("read %1").arg(a), &o.error))
                // As the passcode command, which never shows the passcode it replaces.
                o.value = TouchesPasscode(a) ? QStringLiteral("****") : value;
            else
                status = kFailed;
        }
        // Text output is flushed value by value, so a consumer sees results while later reads are
        // still running and keeps them if one fails.
        if (*format == ExportFormat::Text && o.value) {
            s.Out() << *o.value << '\n';
            s.Out().flush();
        }
        reads << o;
    }
    // CSV and JSON are written once, after the loop, also when the reads failed or were stopped;
    // the exit status then tells that some rows have no value.
    if (*format != ExportFormat::Text)
        WriteReads(s, *format, reads);
    return status;
}

int RunWrite(Session& s) {
    const QStringList& args = s.Opts().args;
    if (args.size() != 2)
        return ShowUsage(s, QStringLiteral("write"));
    // The order matters: ValueAccepted needs a valid address to know the limit. Each check prints
    // its own message before the usage is shown.
    if (!AddressAccepted(s, args[0]) || !ValueAccepted(s, args[0], args[1]))
        return ShowUsage(s, QStringLiteral("write"));
    if (!s.GoOnline())
        return kFailed;
    s.Link().RSWrite(args[0], args[1]);
    return Succeeded(s, QStringLiteral("write %1").arg(args[0])) ? kDone : kFailed;
}

int RunPorts(Session& s) {
    QStringList args = s.Opts().args;
    const std::optional<ExportFormat> format = TakeFormat(s, args);
    // Format and flag are both taken out of the list, so they may come in either order; anything
    // left over afterwards is a usage error.
    const bool all = TakeFlag(args, QStringLiteral("--all"));
    if (!format || !args.isEmpty())
        return ShowUsage(s, QStringLiteral("ports"));
    Records r;
    r.listKey = QStringLiteral("ports");
    r.columns = {QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("present")};
    // Without --all, absent ports are dropped here, before any format is chosen, so the text table
    // and the other formats list the same ports.
    for (const PortDeviceInfo& p : ListPortDevices(UserPortDevices(s.Opts().programDir)))
        if (all || p.exists)
            r.records << QJsonObject{{QStringLiteral("port"), p.number},
                                     {QStringLiteral("device"), p.device},
                                     {QStringLiteral("present"), p.exists}};
    if (*format != ExportFormat::Text) {
        WriteRecords(s, *format, r);
        return kDone;
    }
    s.Out() << "port  device                 present\n";
    // The widths match the header: the number is right-aligned in 4 columns and the device
    // left-aligned in 21. A longer device name is not cut but pushes the last column to the right.
    for (const QJsonObject& p : r.records)
        s.Out() << QStringLiteral("%1  %2  %3\n")
                       .arg(p[QStringLiteral("port")].toInt(), 4)
                       .arg(p[QStringLiteral("device")].toString(), -21)
                       .arg(p[QStringLiteral("present")].toBool() ? QStringLiteral("yes")
                                                                  : QStringLiteral("no"));
    s.Out().flush();
    return kDone;
}

// The designated initialisers must keep the order in which the fields are declared. The details
// promise behaviour that RunRead carries out, such as the masked passcode and the stop at the
// first failure, so the two must change together.
const CliRegister kRead({
    .name = QStringLiteral("read"),
    .usage = QStringLiteral("read ADDR... [--format text|csv|json]"),
    .summary = QStringLiteral("print each address' value, one a line"),
    .run = RunRead,
    .details = QStringLiteral(
        "Addresses: B690 (byte), W690 (word), D940 (double word), B100.3 (bit 3 of byte 100, "
        "bits 0 to 7), F123 (flag), 1F40H (byte at a hexadecimal address), letters in either "
        "case; any other text is refused (exit status 2) before the port is opened. The "
        "colour-control passcode (W1298) shows as ****. The reads stop at the first that "
        "fails (exit status 1); the values before it are printed.\n"
        "\n"
        "json: {\"version\": 1, \"values\": [{\"address\", \"value\", \"error\"}, ...]}, every "
        "address in the order given; value is a number (\"****\" for the passcode), or null "
        "with the reason in error when it could not be read.\n"
        "csv: address,value,error with an empty value where it could not be read."),
    .options = {{QStringLiteral("--format"), QStringLiteral("text|csv|json"),
                 QString::fromLatin1(kFormatText)}},
    .examples = {QStringLiteral("--simulate read W690 B692"),
                 QStringLiteral("--device /dev/ttyUSB0 read --format json W690 B100.3")},
});
// There are no options: RunWrite wants exactly two arguments. The limits quoted here are enforced
// through MaxValue in ValueAccepted, so this text has to follow any change there.
const CliRegister kWrite({
    .name = QStringLiteral("write"),
    .usage = QStringLiteral("write ADDR VALUE"),
    .summary = QStringLiteral("write a whole number to an address"),
    .run = RunWrite,
    .details = QStringLiteral(
        "ADDR is written as for read: B690, W690, D940, B100.3, F123 or 1F40H. VALUE is a "
        "whole number in digits: 0 to 255 for a byte, 0 to 65535 for a word, 0 to 655359999 "
        "for a double word, 0 or 1 for a bit. A value with a sign, a decimal point, a comma, "
        "a space or a unit is refused, not rounded: 12.5 is no value here. Address and value "
        "are checked before the port is opened; a text refused is a usage error (exit status "
        "2) and nothing is sent. A write whose echo was wrong may have changed another byte: "
        "the command names it and exits 1."),
    .examples = {QStringLiteral("--device /dev/ttyUSB0 write B692 180")},
});
// By the ranges in the text, port 20 falls back to /dev/ttyUSB3 and port 50 to /dev/ttyS49 when
// neither the variable nor the GUI names a device.
const CliRegister kPorts({
    .name = QStringLiteral("ports"),
    .usage = QStringLiteral("ports [--all] [--format text|csv|json]"),
    .summary = QStringLiteral("list the present serial ports: port number and device"),
    .run = RunPorts,
    .details = QStringLiteral(
        "Port N is the device in QUARVELTA_COM<N> when that is set, else the device given it in "
        "the GUI's Comm Port window, else 1-16 /dev/ttyS0-15, 17-32 /dev/ttyUSB0-15, 33-48 "
        "/dev/ttyACM0-15, 49-99 /dev/ttyS48-98. A device may be a serial device server's "
        "network port (tcp://HOST:PORT, rfc2217://HOST:PORT); such a port is listed as present, "
        "since only a connection would tell.\n"
        "\n"
        "json: {\"version\": 1, \"ports\": [{\"port\", \"device\", \"present\"}, ...]}; "
        "csv: port,device,present (present is true or false)."),
    .options = {{QStringLiteral("--all"), QString(),
                 QStringLiteral("every port number 1 to 99, present or not")},
                {QStringLiteral("--format"), QStringLiteral("text|csv|json"),
                 QString::fromLatin1(kFormatText)}},
    .examples = {QStringLiteral("ports"), QStringLiteral("ports --all --format csv")},
});
} // namespace
} // namespace quarvelta::cli
