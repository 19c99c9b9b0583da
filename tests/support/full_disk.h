#pragma once
// A full disk for one scope, made natively by a limit on the size of the
// files the process may write: a write past the limit fails as it would on
// a full disk, while smaller files are written as usual. Writers that must
// leave a file whole or untouched are tried under it.
#if !defined(_WIN32)
#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace skt::test {

class FullDisk {
public:
    explicit FullDisk(std::uint64_t bytesPerFile) {
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = static_cast<rlim_t>(bytesPerFile);
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool active() const { return active_; }

private:
    rlimit old_{};
    void (*handler_)(int) = SIG_DFL;
    bool active_ = false;
};

}  // namespace skt::test
#endif
