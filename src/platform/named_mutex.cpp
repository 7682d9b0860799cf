#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

namespace {

std::string& Scope() {
    static std::string scope;
    return scope;
}

constexpr uid_t NO_LOGIN_UID = static_cast<uid_t>(-1);

std::optional<uid_t> ParseUid(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    uid_t uid = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), uid);
    if (text.empty() || failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return uid;
}

std::string ReadSmallFile(const char* path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// A folder only `owner` (and root) can make files in: the user's runtime
// folder where logind made one, else one of the user's own under /tmp, which
// must be a plain folder of the user's with mode 0700 (anyone may have made
// /tmp/<name> first). Empty, with `error` set, when there is none.
std::string LockFolder(uid_t owner, int& error) {
    const std::string runtime = "/run/user/" + std::to_string(owner);
    struct stat st {};
    if (lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == owner && (st.st_mode & 022) == 0) {
        return runtime;
    }
    const std::string own = "/tmp/datalogger-config-" + std::to_string(owner);
    if (mkdir(own.c_str(), 0700) == 0) {
        // Made by root for the user it acts for: the user's, as if the user
        // had made it.
        if (geteuid() != owner && chown(own.c_str(), owner, static_cast<gid_t>(-1)) != 0) {
            error = errno;
            return {};
        }
    } else if (errno != EEXIST) {
        error = errno;
        return {};
    }
    if (lstat(own.c_str(), &st) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != owner || (st.st_mode & 07777) != 0700) {
        error = EPERM;
        return {};
    }
    return own;
}

}  // namespace

uid_t GuardOwner(std::string_view loginUid, uid_t uid, const char* sudoUid) {
    if (const std::optional<uid_t> login = ParseUid(loginUid); login && *login != NO_LOGIN_UID) return *login;
    if (uid == 0 && sudoUid) {
        if (const std::optional<uid_t> sudo = ParseUid(sudoUid)) return *sudo;
    }
    return uid;
}

void SetNamedMutexScope(std::string scope) { Scope() = std::move(scope); }

namespace {

uid_t Owner() { return GuardOwner(ReadSmallFile("/proc/self/loginuid"), getuid(), std::getenv("SUDO_UID")); }

// The file whose lock is the name; empty, with `error` set, when there is no
// folder for it.
std::string LockFile(uid_t owner, std::string_view name, int& error) {
    const std::string folder = LockFolder(owner, error);
    if (folder.empty()) return {};
    std::string file = folder + "/datalogger-config";
    if (!Scope().empty()) file += "." + Scope();
    return file + "." + std::string(name) + ".lock";
}

}  // namespace

bool NamedMutex::HeldThrough(int fd, std::string_view name) {
    int error = 0;
    const std::string file = LockFile(Owner(), name, error);
    struct stat held {}, named {};
    if (file.empty() || fstat(fd, &held) != 0 || stat(file.c_str(), &named) != 0) return false;
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
    // The same open file as the holder's: its lock is this descriptor's too,
    // and taking it again succeeds; any other open of the file would fail.
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

NamedMutex NamedMutex::Create(std::string_view name) {
    NamedMutex mutex;
    const uid_t owner = Owner();
    const std::string file = LockFile(owner, name, mutex.error_);
    if (file.empty()) return mutex;
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        mutex.error_ = errno;
        return mutex;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_uid != owner && geteuid() == 0) {
        // Made by root for the user it acts for: the user's own copy must be
        // able to open it too.
        (void)!fchown(fd, owner, static_cast<gid_t>(-1));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Who holds it, for a copy that is refused.
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
        mutex.key_ = fd;
        return mutex;
    }
    if (errno == EWOULDBLOCK) {
        mutex.alreadyExists_ = true;
        char text[32] = {};
        const ssize_t length = pread(fd, text, sizeof text - 1, 0);
        if (length > 0) {
            if (const std::optional<uid_t> pid = ParseUid(std::string_view(text, static_cast<size_t>(length)))) {
                mutex.holder_ = static_cast<pid_t>(*pid);
            }
        }
    } else {
        mutex.error_ = errno;
    }
    close(fd);
    return mutex;
}

std::string NamedMutex::HolderName() const {
    if (holder_ <= 0) return {};
    std::string comm = ReadSmallFile(("/proc/" + std::to_string(holder_) + "/comm").c_str());
    if (comm.empty()) return {};
    return comm + " (process " + std::to_string(holder_) + ")";
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : key_(std::exchange(other.key_, -1)),
      alreadyExists_(std::exchange(other.alreadyExists_, false)),
      error_(std::exchange(other.error_, 0)),
      holder_(std::exchange(other.holder_, 0)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        Release();
        key_ = std::exchange(other.key_, -1);
        alreadyExists_ = std::exchange(other.alreadyExists_, false);
        error_ = std::exchange(other.error_, 0);
        holder_ = std::exchange(other.holder_, 0);
    }
    return *this;
}

void NamedMutex::Release() {
    if (key_ >= 0) close(key_);
    key_ = -1;
}
