#pragma once
// A file-size limit for the length of a scope, so that a write fails the way it does on a full
// disk (for root too). The signal the kernel sends at the limit is ignored meanwhile, so that
// the write returns its error instead.
#include <csignal>
#include <sys/resource.h>

namespace quarvelta::test {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        mOk = getrlimit(RLIMIT_FSIZE, &mSaved) == 0;
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = mSaved;
        small.rlim_cur = bytes;
        mOk = mOk && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    bool Ok() const { return mOk; }

private:
    rlimit mSaved{};
    void (*mHandler)(int) = nullptr;
    bool mOk = false;
};

} // namespace quarvelta::test
