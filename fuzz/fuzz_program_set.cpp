// The program file set (.kdx, .rev, .lcf, .hex) through the download, as a user would run it:
// DownloadFile checks the set, DumpProgram (every question answered Yes) loads it into the
// in-process simulated board. The input holds the four files, cut at "\n=====\n" in that
// order; a missing piece is a missing file. Whatever the files hold, the download ends, and a
// download that says it is complete has put every byte of the HEX file into the board.
#include "FuzzSupport.h"
#include "link/BoardConstants.h"
#include "link/IntelHex.h"
#include "link/RSComm.h"

#include <QFile>

#include <array>
#include <optional>

using namespace quarvelta;
using namespace quarvelta::fuzz;

namespace {

const char* const kExtensions[] = {"kdx", "rev", "lcf", "hex"};

QString SetPath(const char* ext) {
    return ProgramDir() + QStringLiteral("/PROG.") + QLatin1String(ext);
}

// The bytes the board should hold after a complete download: the HEX file's records, later
// ones over earlier ones.
std::array<std::optional<uint8_t>, 65536> Expected(const QByteArray& hex) {
    std::array<std::optional<uint8_t>, 65536> memory{};
    for (const HexRecord& r : ParseIntelHex(hex).records)
        for (qsizetype i = 0; i < r.data.size(); ++i)
            memory[size_t(r.address + i)] = uint8_t(r.data[i]);
    return memory;
}

bool InIdentity(int address) {
    return address >= board::kIdentAddress && address <= board::kIdentRevisionAddress;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<QByteArray> parts = SplitInput(Input(data, size), 4);
    for (size_t i = 0; i < std::size(kExtensions); ++i) {
        QFile::remove(SetPath(kExtensions[i]));
        if (i < parts.size())
            WriteBytes(SetPath(kExtensions[i]), parts[i]);
    }
    const int type = parts[0].isEmpty() ? 'D' : uint8_t(parts[0][0]);
    SimulatedLink s(type >= '1' && type <= 'E' ? type : 'D');
    RSComm& link = s.link;
    link.OpenRSComm(s.port);
    FUZZ_CHECK(link.OnlineMode);
    link.DownloadFile(SetPath("kdx"));
    const bool valid = link.ValidProgram();
    link.DumpProgram();
    FUZZ_CHECK(!link.InProgramMode() && !link.WritingIdent());
    // (a set whose HEX file is missing or empty stays valid: the user may put it in place)
    if (!link.TransferComplete())
        return 0;
    FUZZ_CHECK(valid && link.OnlineMode && parts.size() == 4);
    const auto expected = Expected(parts[3]);
    for (int a = 0; a < 65536; ++a)
        if (expected[size_t(a)] && !InIdentity(a))
            FUZZ_CHECK(s.board.Peek(a) == *expected[size_t(a)]);
    return 0;
}
