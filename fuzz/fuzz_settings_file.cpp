// The link settings file (Support/RSPort.cfg) through the opening of the link: whatever it
// holds, the link opens with a port from 1 to 99 at 9600 or 19200 bit/s, or says why not; it
// never asks more than once when the answer is Cancel. And the tool's settings file beside it,
// with the devices the user gave port numbers.
#include "FuzzSupport.h"
#include "data/ToolSettings.h"
#include "link/NetworkAddress.h"
#include "link/PortDeviceSettings.h"
#include "link/RSComm.h"

using namespace quarvelta;
using namespace quarvelta::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString cfg = ProgramDir() + QStringLiteral("/Support/RSPort.cfg");
    WriteBytes(cfg, Input(data, size));
    SimulatedLink s;
    RSComm& link = s.link;
    HastyPrompts& prompts = s.prompts;
    link.OpenRSComm(s.port);
    FUZZ_CHECK(prompts.shown <= 1);
    FUZZ_CHECK(link.OnlineMode == (prompts.shown == 0));
    FUZZ_CHECK(link.PortNumber() >= 1 && link.PortNumber() <= 99);
    FUZZ_CHECK(link.PortSpeed() == QStringLiteral("9600") ||
               link.PortSpeed() == QStringLiteral("19200"));
    if (link.OnlineMode)
        FUZZ_CHECK(s.port.Settings() == link.PortSpeed() + QStringLiteral(",n,8,1") &&
                   s.port.PortNumber() == link.PortNumber());
    link.CloseRSComm();

    // The tool's own settings file beside it, holding the same bytes: it reads without harm,
    // and a rewrite reads back as written, whatever else the file keeps.
    const QString tool = ToolSettingsPath(ProgramDir());
    WriteBytes(tool, Input(data, size));
    ReadToolSettings(tool);
    for (bool verify : {true, false, true}) {
        FUZZ_CHECK(!WriteToolSettings(tool, ToolSettings{verify}));
        FUZZ_CHECK(ReadToolSettings(tool).verifyAfterDownload == verify);
    }

    // The port devices of the same file: each is a device or an address in words; those the
    // window would accept are written and read back as they were, the other lines kept.
    WriteBytes(tool, Input(data, size));
    const PortDeviceMap devices = ReadPortDeviceMap(tool);
    PortDeviceMap usable;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        FUZZ_CHECK(it.key() >= kFirstPortNumber && it.key() <= kLastPortNumber);
        const NetworkAddressParse p = ParseNetworkAddress(it.value());
        FUZZ_CHECK(p.address.has_value() != !p.why.isEmpty());
        if (!PortDeviceProblem(it.value()))
            usable.insert(it.key(), it.value());
    }
    const ToolSettings before = ReadToolSettings(tool);
    FUZZ_CHECK(!WritePortDeviceMap(tool, usable));
    FUZZ_CHECK(ReadPortDeviceMap(tool) == usable);
    // (Of a file beyond the head that is read, the rest is not kept by either writer.)
    if (size < 32 * 1024)
        FUZZ_CHECK(ReadToolSettings(tool).verifyAfterDownload == before.verifyAfterDownload);
    return 0;
}
