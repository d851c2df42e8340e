// The link settings file (Support/RSPort.cfg) through the opening of the link: whatever it
// holds, the link opens with a port from 1 to 99 at 9600 or 19200 bit/s, or says why not; it
// never asks more than once when the answer is Cancel. And the tool's settings file beside it.
#include "FuzzSupport.h"
#include "data/ToolSettings.h"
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
    return 0;
}
