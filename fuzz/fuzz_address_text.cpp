// Controller address and value texts: the first line of the input is an address text, the
// second a value text (UTF-8). The pure parsers accept or refuse them consistently, a value
// in range survives its split into controller bytes, and the link writes and reads them on
// the simulated board without touching a byte outside the address.
#include "FuzzSupport.h"
#include "link/Address.h"
#include "link/RSComm.h"

#include <QList>

using namespace quarvelta;
using namespace quarvelta::fuzz;

namespace {

void CheckPure(const QString& address, const QString& value) {
    const AddressParse a = ParseAddress(address);
    if (a.Ok()) {
        FUZZ_CHECK(a.address.number >= 0 && a.address.number + a.address.Width() <= 65536);
        FUZZ_CHECK(!a.address.isBit || (a.address.bitMask > 0 && a.address.bitMask < 256));
    } else {
        FUZZ_CHECK(!AddressErrorText(a.error, address).isEmpty());
    }
    const ValueCheck v = CleanValueText(value);
    FUZZ_CHECK(v.value.has_value() == v.message.isEmpty());
    if (a.Ok() && v.value && RangeMessage(a.address, *v.value).isEmpty() && !a.address.isBit) {
        const std::array<uint8_t, 4> b = SplitValue(a.address, *v.value);
        FUZZ_CHECK(JoinValue(a.address, {b[0], b[1], b[2], b[3]}) == int64_t(*v.value));
    }
    for (int board : {int('1'), int('2'), int('4'), int(':'), int('D'), int('E'), 0, 200}) {
        (void)ValidAdd(address, board);
        (void)EquateAdd(address, board);
    }
    (void)MarkHex2HEX(address);
    (void)HEX2MarkHEX(address);
    FUZZ_CHECK(LeadingNumber(value) >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> lines = Input(data, size).split('\n');
    const QString address = QString::fromUtf8(lines[0]);
    const QString value = lines.size() > 1 ? QString::fromUtf8(lines[1]) : QString();
    CheckPure(address, value);

    SimulatedLink s;
    RSComm& link = s.link;
    BoardModel& board = s.board;
    link.OpenRSComm(s.port);
    FUZZ_CHECK(link.OnlineMode);
    const std::array<uint8_t, 65536> before = board.Memory();
    link.RSWrite(address, value);
    const AddressParse a = ParseAddress(address);
    if (link.LastResult() != LinkResult::Ok) {
        // A refused write leaves the board as it was.
        if (link.LastResult() == LinkResult::AddressRefused ||
            link.LastResult() == LinkResult::ValueRefused)
            FUZZ_CHECK(board.Memory() == before);
        return 0;
    }
    FUZZ_CHECK(a.Ok());
    for (int i = 0; i < 65536; ++i)
        if (i < a.address.number || i >= a.address.number + a.address.Width())
            FUZZ_CHECK(board.Peek(i) == before[size_t(i)]);
    const QString read = link.RSRead(address);
    if (link.LastResult() == LinkResult::Ok)
        FUZZ_CHECK(read == QString::number(*CleanValueText(value).value));
    return 0;
}
