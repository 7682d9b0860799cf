#include "platform/named_mutex.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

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

// The folder at `name` in `at`, no symlink followed, opened; made (for the
// owner, mode 0700) when it is missing. A folder made here by root for the
// user it acts for is the user's, as if the user had made it. -1, with
// `error` set, when it is no plain folder of the owner's that others cannot
// write; `exact`: none but the owner may even read it.
int OpenOwnFolder(int at, const char* name, uid_t owner, bool exact, int& error) {
    const bool made = mkdirat(at, name, 0700) == 0;
    if (!made && errno != EEXIST) {
        error = errno;
        return -1;
    }
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A symlink where the folder should be: someone else's to follow.
        error = errno == ELOOP || errno == ENOTDIR ? EPERM : errno;
        return -1;
    }
    if (made && ((geteuid() != owner && fchown(fd, owner, static_cast<gid_t>(-1)) != 0) || fchmod(fd, 0700) != 0)) {
        error = errno;
        close(fd);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    if (st.st_uid != owner || (exact ? (st.st_mode & 07777) != 0700 : (st.st_mode & 022) != 0)) {
        error = EPERM;
        close(fd);
        return -1;
    }
    return fd;
}

// The folder at `path`, opened, when it is a folder of `owner`'s that no
// other user can write: one only root could have made for it. Else -1.
int OpenGivenFolder(const std::string& path, uid_t owner) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == owner && (st.st_mode & 022) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// The name and the home folder the user database gives `owner`; empty where
// it has none.
std::pair<std::string, std::string> UserOf(uid_t owner) {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return {found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
}

}  // namespace

int OpenGuardFolder(uid_t owner, const GuardPlaces& places, int& error, std::string& problem) {
    if (const int fd = OpenGivenFolder(places.userRuntime + "/" + std::to_string(owner), owner); fd >= 0) return fd;
    if (owner == 0) {
        const int fd = OpenGivenFolder(places.run, 0);
        if (fd < 0) error = EPERM;
        return fd;
    }
    // The home as the user database has it, not $HOME: a copy started with
    // sudo, or with another environment, finds the same folder.
    const auto [user, knownHome] = UserOf(owner);
    const std::string home = places.home.empty() ? knownHome : places.home;
    const int homeFd = home.starts_with('/') && home != "/"
                           ? open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : -1;
    struct stat st {};
    if (homeFd < 0 || fstat(homeFd, &st) != 0 || st.st_uid != owner) {
        if (homeFd >= 0) close(homeFd);
        // A service's account: the folder its unit's RuntimeDirectory= makes.
        if (const int fd = OpenGivenFolder(places.unitRuntime, owner); fd >= 0) return fd;
        problem = "the user " + (user.empty() ? std::to_string(owner) : "\"" + user + "\"") +
                  " has no home folder of its own to keep its guard in (" + (home.empty() ? "none" : home) +
                  "); a systemd unit gives it " + places.unitRuntime + " with RuntimeDirectory=" +
                  places.unitRuntime.substr(places.unitRuntime.rfind('/') + 1);
        return -1;
    }
    // The user's state folder ($XDG_STATE_HOME's default), each step the
    // user's own: none of them may lead elsewhere.
    int fd = homeFd;
    for (const char* step : {".local", "state", "datalogger-config"}) {
        const int next = OpenOwnFolder(fd, step, owner, std::string_view(step) == "datalogger-config", error);
        close(fd);
        if (next < 0) return -1;
        fd = next;
    }
    return fd;
}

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

// The file whose lock is the name, in the folder of the guard.
std::string LockFile(std::string_view name) {
    std::string file = "datalogger-config";
    if (!Scope().empty()) file += "." + Scope();
    return file + "." + std::string(name) + ".lock";
}

}  // namespace

bool NamedMutex::HeldThrough(int fd, std::string_view name) {
    int error = 0;
    std::string problem;
    const int folder = OpenGuardFolder(Owner(), GuardPlaces{}, error, problem);
    if (folder < 0) return false;
    struct stat held {}, named {};
    const bool found = fstat(fd, &held) == 0 && fstatat(folder, LockFile(name).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
    close(folder);
    if (!found || held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
    // The same open file as the holder's: its lock is this descriptor's too,
    // and taking it again succeeds; any other open of the file would fail.
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

NamedMutex NamedMutex::Create(std::string_view name) {
    NamedMutex mutex;
    const uid_t owner = Owner();
    const int folder = OpenGuardFolder(owner, GuardPlaces{}, mutex.error_, mutex.problem_);
    if (folder < 0) return mutex;
    const int fd = openat(folder, LockFile(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    close(folder);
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
    const std::string proc = "/proc/" + std::to_string(holder_);
    // The program's whole name, as it was started: the kernel's own name for
    // the process ("comm") keeps only 15 characters ("datalogger-conf").
    std::string name;
    std::getline(std::ifstream(proc + "/cmdline"), name, '\0');
    name.erase(0, name.rfind('/') + 1);
    if (name.empty()) name = ReadSmallFile((proc + "/comm").c_str());
    if (name.empty()) return {};
    return name + " (process " + std::to_string(holder_) + ")";
}

std::string NamedMutex::ErrorText() const {
    if (!problem_.empty()) return problem_;
    return error_ == 0 ? std::string() : std::strerror(error_);
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : key_(std::exchange(other.key_, -1)),
      alreadyExists_(std::exchange(other.alreadyExists_, false)),
      error_(std::exchange(other.error_, 0)),
      problem_(std::exchange(other.problem_, {})),
      holder_(std::exchange(other.holder_, 0)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        Release();
        key_ = std::exchange(other.key_, -1);
        alreadyExists_ = std::exchange(other.alreadyExists_, false);
        error_ = std::exchange(other.error_, 0);
        problem_ = std::exchange(other.problem_, {});
        holder_ = std::exchange(other.holder_, 0);
    }
    return *this;
}

void NamedMutex::Release() {
    if (key_ >= 0) close(key_);
    key_ = -1;
}
