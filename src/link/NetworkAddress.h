#pragma once
// The network address of a controller behind a serial device server, as the user writes it in
// place of a device: "tcp://HOST:PORT" (raw TCP, the bytes pass unchanged) or
// "rfc2217://HOST:PORT" (Telnet with the COM-port control, which also sets the line's speed on
// the server). HOST is a name, an IPv4 address or an IPv6 address in brackets.
#include <QString>

#include <cstdint>
#include <optional>

namespace quarvelta {

enum class NetworkPortKind { RawTcp, Rfc2217 };

struct NetworkAddress {
    NetworkPortKind kind = NetworkPortKind::RawTcp;
    QString host; // without the brackets of an IPv6 address
    uint16_t port = 0;
};

// Whether a device text is meant as a network address (it names a scheme, "...://"); a local
// device path never does.
bool IsNetworkDevice(const QString& device);

struct NetworkAddressParse {
    std::optional<NetworkAddress> address;
    QString why; // when it is not one: what is wrong, in words
};
NetworkAddressParse ParseNetworkAddress(const QString& text);

// "tcp://HOST:PORT" and "rfc2217://HOST:PORT" for the messages.
QString NetworkAddressText(const NetworkAddress& address);

} // namespace quarvelta
