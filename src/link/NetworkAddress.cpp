/*
 * Turns what the user typed into a kind, host and port, or into a sentence saying what is wrong
 * with it. The text is trimmed and cut at the first "://"; the scheme picks the kind, and
 * SplitHostPort divides the rest before host and port are checked. Each check returns at once, so
 * the user is told of the first problem only. NetworkAddressText goes the other way and puts back
 * the brackets that parsing removed.
 */
#include "link/NetworkAddress.h"

namespace quarvelta {
namespace {

constexpr auto kSchemeMark = QLatin1String("://");

NetworkAddressParse Invalid(const QString& why) {
    return {std::nullopt, why};
}

// "HOST:PORT" or "[V6]:PORT": the host and the port text, or why not.
bool SplitHostPort(const QString& rest, QString& host, QString& portText, QString& why) {
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0) {
            why = QStringLiteral("the IPv6 address has no closing bracket");
            return false;
        }
        host = rest.mid(1, close - 1);
        // With nothing after the bracket, mid gives an empty string, so "[::1]" and "[::1]4001"
        // both end here.
        if (rest.mid(close + 1, 1) != u":") {
            why = QStringLiteral("the port number is missing (HOST:PORT)");
            return false;
        }
        portText = rest.mid(close + 2);
        return true;
    }
    // The last colon, so that a bare "::1:4001" splits into "::1" and "4001"; the colon left in
    // the host then gives it away as IPv6 without brackets.
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon < 0) {
        why = QStringLiteral("the port number is missing (HOST:PORT)");
        return false;
    }
    host = rest.left(colon);
    portText = rest.mid(colon + 1);
    if (host.contains(u':')) {
        why = QStringLiteral("an IPv6 address is written in brackets, as [::1]:4001");
        return false;
    }
    return true;
}

} // namespace

bool IsNetworkDevice(const QString& device) {
    return device.trimmed().contains(kSchemeMark);
}

NetworkAddressParse ParseNetworkAddress(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype mark = t.indexOf(kSchemeMark);
    if (mark < 0)
        return Invalid(QStringLiteral("it is not a network address (tcp://HOST:PORT or "
                                      "rfc2217://HOST:PORT)"));
    const QString scheme = t.left(mark).toLower();
    NetworkAddress a;
    if (scheme == u"tcp")
        a.kind = NetworkPortKind::RawTcp;
    else if (scheme == u"rfc2217")
        a.kind = NetworkPortKind::Rfc2217;
    else
        return Invalid(QStringLiteral("\"%1://\" is not a kind of network port this tool knows: "
                                      "use tcp:// (raw TCP) or rfc2217:// (Telnet COM-port "
                                      "control)")
                           .arg(t.left(mark)));
    QString portText, why;
    QString rest = t.mid(mark + kSchemeMark.size());
    // Only one closing slash is forgiven: "h:4001/" passes, while "h:4001//" leaves "4001/", which
    // is no number.
    if (rest.endsWith(u'/'))
        rest.chop(1);
    if (!SplitHostPort(rest, a.host, portText, why))
        return Invalid(why);
    if (a.host.isEmpty())
        return Invalid(QStringLiteral("the host name or address is missing"));
    if (a.host.contains(u'/') || a.host.contains(u' ') || a.host.contains(u'@'))
        return Invalid(QStringLiteral("\"%1\" is not a host name or address").arg(a.host));
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // Asked before the range, since toUInt fails on empty text too and "h:" deserves the clearer
    // message.
    if (portText.isEmpty())
        return Invalid(QStringLiteral("the port number is missing (HOST:PORT)"));
    if (!ok || port < 1 || port > 65535)
        return Invalid(QStringLiteral("the TCP port must be a number from 1 to 65535, not \"%1\"")
                           .arg(portText));
    // The range check must come first: 65537 would wrap to port 1 here.
    a.port = uint16_t(port);
    return {a, {}};
}

QString NetworkAddressText(const NetworkAddress& a) {
    const QString host = a.host.contains(u':') ? u'[' + a.host + u']' : a.host;
    return QStringLiteral("%1://%2:%3")
        .arg(a.kind == NetworkPortKind::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"),
             host)
        .arg(a.port);
}

} // namespace quarvelta
