// The network addresses a user writes in place of a device: both kinds, IPv6 in brackets, and
// a refusal in words for everything else.
#include "link/NetworkAddress.h"

#include <gtest/gtest.h>

namespace quarvelta {
namespace {

// Checks the parser of network addresses from both sides with two tables of cases. The first test
// takes each text through recognition, parsing and writing back, and compares kind, host, port and
// the rewritten text. The second expects no address and a reason that contains given words.
TEST(NetworkAddressTest, TheTwoKindsWithNamesAndAddresses) {
    const struct {
        const char* text;
        NetworkPortKind kind;
        const char* host;
        uint16_t port;
        const char* shown;
    } cases[] = {
        {"tcp://10.1.2.30:4001", NetworkPortKind::RawTcp, "10.1.2.30", 4001,
         "tcp://10.1.2.30:4001"},
        {"rfc2217://press1-ds:4001", NetworkPortKind::Rfc2217, "press1-ds", 4001,
         "rfc2217://press1-ds:4001"},
        {"  RFC2217://Press1.plant.example:1/ ", NetworkPortKind::Rfc2217, "Press1.plant.example",
         1, "rfc2217://Press1.plant.example:1"},
        {"tcp://[fd00::12]:65535", NetworkPortKind::RawTcp, "fd00::12", 65535,
         "tcp://[fd00::12]:65535"},
        {"TCP://[::1]:2000", NetworkPortKind::RawTcp, "::1", 2000, "tcp://[::1]:2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(IsNetworkDevice(QString::fromLatin1(c.text)));
        const NetworkAddressParse p = ParseNetworkAddress(QString::fromLatin1(c.text));
        // Must be an ASSERT, since the checks below dereference the optional; a failure ends the
        // test and skips the remaining cases.
        ASSERT_TRUE(p.address) << p.why.toStdString();
        EXPECT_EQ(p.address->kind, c.kind);
        EXPECT_EQ(p.address->host, QLatin1String(c.host));
        EXPECT_EQ(p.address->port, c.port);
        EXPECT_EQ(NetworkAddressText(*p.address), QLatin1String(c.shown));
    }
}

TEST(NetworkAddressTest, WhatIsNotAnAddressIsRefusedInWords) {
    const struct {
        // A part of the expected reason, not always the whole of it. Ports 0 and 65536 lie just
        // outside the accepted range, whose ends 1 and 65535 are in the table above.
        const char *text, *why;
    } cases[] = {
        {"/dev/ttyUSB0", "it is not a network address"},
        {"telnet://host:23", "\"telnet://\" is not a kind of network port this tool knows"},
        {"tcp://host", "the port number is missing (HOST:PORT)"},
        {"tcp://host:", "the port number is missing (HOST:PORT)"},
        {"tcp://:4001", "the host name or address is missing"},
        {"tcp://[fd00::12:4001", "the IPv6 address has no closing bracket"},
        {"tcp://[fd00::12]4001", "the port number is missing (HOST:PORT)"},
        {"tcp://fd00::12:4001", "an IPv6 address is written in brackets"},
        {"tcp://user@host:4001", "\"user@host\" is not a host name or address"},
        {"tcp://host/x:4001", "\"host/x\" is not a host name or address"},
        {"tcp://host:0", "the TCP port must be a number from 1 to 65535, not \"0\""},
        {"tcp://host:65536", "the TCP port must be a number from 1 to 65535, not \"65536\""},
        {"tcp://host:40x1", "not \"40x1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NetworkAddressParse p = ParseNetworkAddress(QString::fromLatin1(c.text));
        EXPECT_FALSE(p.address);
        EXPECT_TRUE(p.why.contains(QString::fromLatin1(c.why))) << p.why.toStdString();
    }
    // Local device names must not be taken for network addresses.
    EXPECT_FALSE(IsNetworkDevice(QStringLiteral("/dev/pts/3")));
    EXPECT_FALSE(IsNetworkDevice(QStringLiteral("COM4")));
}

} // namespace
} // namespace quarvelta
