#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Ours alone: a real folder (no link), owned by us, closed to everyone else.
bool PrivateFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// The folder the names live in; empty when no usable folder exists.
std::string NamedMutexFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    // Without a session folder, a folder in /tmp that nobody else can plant
    // names in stands for the session.
    const std::string fallback = "/tmp/datalogger-config-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateFolder(fallback) ? fallback : std::string();
}

// The one place that knows what a name is keyed by: a file of that name in
// the session's folder, held by an flock on an open descriptor. Gives the
// descriptor when the name is ours, -1 otherwise; `heldElsewhere` tells a
// name another process holds from one that cannot be had at all.
int TakeKey(std::string_view name, bool& heldElsewhere) {
    heldElsewhere = false;
    const std::string folder = NamedMutexFolder();
    if (folder.empty()) return -1;
    const std::string path = folder + "/" + std::string(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere = errno == EWOULDBLOCK;
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

NamedMutex NamedMutex::Create(std::string_view name) {
    NamedMutex mutex;
    mutex.key_ = TakeKey(name, mutex.alreadyExists_);
    return mutex;
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : key_(std::exchange(other.key_, -1)), alreadyExists_(std::exchange(other.alreadyExists_, false)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        Release();
        key_ = std::exchange(other.key_, -1);
        alreadyExists_ = std::exchange(other.alreadyExists_, false);
    }
    return *this;
}

void NamedMutex::Release() {
    if (key_ >= 0) close(key_);
    key_ = -1;
}
