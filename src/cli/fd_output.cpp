#include "cli/fd_output.h"

#include <unistd.h>

#include <cerrno>

#include "cli/stop_requests.h"

FdOutput::FdOutput(int fd, StopRequests* stop, std::string name) : fd_(fd), stop_(stop), name_(std::move(name)) {}

FdOutput::~FdOutput() { Flush(); }

int FdOutput::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    xsputn(&ch, 1);
    return c;
}

std::streamsize FdOutput::xsputn(const char* s, std::streamsize n) {
    if (gone_) return n;
    pending_.append(s, static_cast<size_t>(n));
    // Whole lines at once; a progress bar redrawn with \r goes out on flush.
    if (pending_.find('\n') != std::string::npos) Flush();
    return n;
}

int FdOutput::sync() {
    Flush();
    return 0;
}

void FdOutput::Flush() {
    size_t done = 0;
    while (!gone_ && done < pending_.size()) {
        const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The reader has gone (EPIPE), or the stream cannot take more:
            // nothing more goes there, and the run stops where no logger is
            // half-written.
            gone_ = true;
            if (stop_ && n < 0 && errno == EPIPE) stop_->Request(name_ + " was closed");
        }
    }
    pending_.clear();
}
