#pragma once
// What the fuzz targets share: the input as bytes, a program folder of the process' own,
// prompts that answer as a user in a hurry would, and a check that stops the run when an
// invariant of a reader breaks.
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "link/Clock.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarvelta::fuzz {

inline QByteArray Input(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A folder for this process' files (with Support/RSPort.cfg holding "1,9600"); removed at exit.
const QString& ProgramDir();
void WriteBytes(const QString& path, const QByteArray& bytes);

// The input cut at each "\n=====\n" into at most `parts` pieces; the last piece keeps any
// further separators. Missing pieces are absent (fewer entries).
std::vector<QByteArray> SplitInput(const QByteArray& input, int parts);

// Yes to every question, Cancel to Retry/Cancel (so no retry loop runs for ever), OK to a
// message. Counts what it was shown.
class HastyPrompts final : public Prompts {
public:
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon,
                     PromptButtons buttons) override;
    std::optional<QString> Input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    int shown = 0;
};

// A link to the in-process simulated board on a fake clock, in ProgramDir(); not opened.
struct SimulatedLink {
    explicit SimulatedLink(int boardType = 'D') : board(boardType), port(board, clock) {
        board.SetLogging(false); // its traffic record would only grow
    }
    FakeClock clock;
    BoardModel board;
    SimulatedSerialPort port;
    HastyPrompts prompts;
    RSComm link{prompts, clock, ProgramDir()};
};

// Aborts (a crash libFuzzer records, with its input) when an invariant does not hold.
[[noreturn]] void Broken(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::quarvelta::fuzz::Broken(#condition, __FILE__, __LINE__);                             \
    } while (false)

} // namespace quarvelta::fuzz
