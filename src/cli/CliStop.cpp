#include "cli/CliStop.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace quarvelta::cli {
namespace {

// Only lock-free atomics may be touched from a signal handler.
std::atomic<int> gStopSignal{0};
std::atomic<bool> gProgressLineOpen{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr char kNote[] =
    "quarvelta-cli: stopping after the exchange in progress (a second signal stops at once)\n";

void WriteNote() {
    if (gProgressLineOpen.load())
        (void)!::write(STDERR_FILENO, "\n", 1);
    (void)!::write(STDERR_FILENO, kNote, sizeof kNote - 1);
}

// Async-signal-safe only: an atomic, write(2), signal(2) and raise(3).
void OnStopSignal(int signal) {
    int none = 0;
    if (gStopSignal.compare_exchange_strong(none, signal)) {
        WriteNote();
        return;
    }
    // The second: the default action, which ends the program as soon as the handler returns
    // (the signal is blocked while it runs).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void InstallStopHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that a wait for the board's answer goes on until the exchange is complete.
    action.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
}

bool StopRequested() {
    return gStopSignal.load() != 0;
}

void SetProgressLineOpen(bool open) {
    gProgressLineOpen.store(open);
}

} // namespace quarvelta::cli
