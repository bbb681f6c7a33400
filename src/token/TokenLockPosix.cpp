/*
 * Takes a run's hold on a token as an exclusive flock on a file named after the token's lock key,
 * in TMPDIR or else /tmp. It retries every 50 ms until kTokenLockWaitMs has passed. The TFileLock
 * returned owns the descriptor and closes it on destruction, which drops the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "token/TokenLock.h"
#include "token/TokenError.h"
#include "token/TokenLockKey.h"

namespace {
class TFileLock : public TTokenLock {
public:
    explicit TFileLock(int fd) : fd(fd) {}
    ~TFileLock() override { close(fd); }

private:
    int fd;
};
}

std::unique_ptr<TTokenLock> LockToken(TPKCS11Token& token)
{
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/" + TokenLockKey(token) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw ETokenError("Cannot open the lock file " + path);
    // flock ends with the process, so a killed run leaves no lock behind.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTokenLockWaitMs);
    // LOCK_NB makes flock fail at once instead of blocking, which lets the loop check the deadline
    // between tries.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            close(fd);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::make_unique<TFileLock>(fd);
}
