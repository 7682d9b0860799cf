#include "platform/named_mutex.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

std::string& Scope() {
    static std::string scope;
    return scope;
}

// The socket's abstract address: a leading NUL, then the user and the name.
// Abstract names need no folder and leave nothing behind. None (length 0)
// when the name does not fit: cut short, two names could meet.
std::pair<sockaddr_un, socklen_t> KeyAddress(std::string_view name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string key = "datalogger-config/uid-" + std::to_string(getuid()) + "/";
    if (!Scope().empty()) key += Scope() + "/";
    key += name;
    if (key.size() > sizeof(address.sun_path) - 1) return {address, 0};
    std::memcpy(address.sun_path + 1, key.data(), key.size());
    return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size())};
}

}  // namespace

void SetNamedMutexScope(std::string scope) { Scope() = std::move(scope); }

NamedMutex NamedMutex::Create(std::string_view name) {
    NamedMutex mutex;
    const auto [address, length] = KeyAddress(name);
    if (length == 0) {
        mutex.error_ = ENAMETOOLONG;
        return mutex;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        mutex.error_ = errno;
        return mutex;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        mutex.key_ = fd;
        return mutex;
    }
    if (errno == EADDRINUSE) {
        mutex.alreadyExists_ = true;
    } else {
        mutex.error_ = errno;
    }
    close(fd);
    return mutex;
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : key_(std::exchange(other.key_, -1)),
      alreadyExists_(std::exchange(other.alreadyExists_, false)),
      error_(std::exchange(other.error_, 0)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        Release();
        key_ = std::exchange(other.key_, -1);
        alreadyExists_ = std::exchange(other.alreadyExists_, false);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

void NamedMutex::Release() {
    if (key_ >= 0) close(key_);
    key_ = -1;
}
