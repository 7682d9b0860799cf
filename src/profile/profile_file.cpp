#include "profile/profile_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A profile is a few hundred bytes; a larger file is not one, and is not
// read on.
constexpr size_t MAX_PROFILE_BYTES = 1 << 20;

std::string Failed(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ParsedProfile ReadProfile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ParsedProfile unread;
        unread.error = Failed(path, "cannot be read", errno);
        return unread;
    }
    ParsedProfile parsed = ReadProfileFrom(fd, path);
    ::close(fd);
    return parsed;
}

ParsedProfile ReadProfileFrom(int fd, const std::string& name) {
    ParsedProfile unread;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) unread.error = Failed(name, "cannot be read", errno);
        if (n <= 0) break;
        text.append(chunk, static_cast<size_t>(n));
        if (text.size() > MAX_PROFILE_BYTES) {
            unread.error = name + ": larger than a profile can be (1 MiB)";
            break;
        }
    }
    return unread.ok() ? ParseProfile(text, name) : unread;
}

std::string WriteProfileFile(const std::string& path, const Profile& profile) {
    const std::string text = ProfileToJson(profile);
    // Something other than a file (a pipe, /dev/stdout, a device) is written
    // to as it is: renamed over, it would be replaced by a file, and as root
    // a device node would go.
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return Failed(path, "cannot be written", errno);
        const bool written = WriteAll(fd, text);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) return Failed(path, "cannot be written", written ? errno : writeError);
        return {};
    }
    std::string temporary = path + ".XXXXXX";
    // mkstemp creates the file for its owner only (0600).
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Failed(path, "cannot be written", errno);
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        return Failed(path, "cannot be written", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Failed(path, "cannot be written", error);
    }
    return {};
}
