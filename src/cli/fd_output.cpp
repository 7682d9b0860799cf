#include "cli/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/cli_status.h"
#include "cli/result_printer.h"
#include "cli/stop_requests.h"

FdOutput::FdOutput(int fd, StopRequests* stop, std::string name) : fd_(fd), stop_(stop), name_(std::move(name)) {}

FdOutput::~FdOutput() {
    if (!closed_) Flush();
}

std::string FdOutput::Close() {
    Flush();
    if (closed_) return {};
    closed_ = true;
    gone_ = true;
    // A file system may say only at the close that what it took was lost.
    if (close(fd_) != 0 && errno != EINTR && error_ == 0) error_ = errno;
    return error_ == 0 ? std::string() : name_ + ": " + std::strerror(error_);
}

int CloseOutput(FdOutput& out, std::ostream& err, int status) {
    const std::string error = out.Close();
    if (!error.empty()) ToolSays(err) << error << '\n';
    err.flush();
    return error.empty() ? status : Gravest(static_cast<CliStatus>(status), CLI_USAGE);
}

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
            // Nothing more goes there. A reader gone (EPIPE) stops the run
            // where no logger is half-written; any other failure is the
            // run's to tell at its end.
            gone_ = true;
            if (n < 0 && errno == EPIPE) {
                if (stop_) stop_->Request(name_ + " was closed");
            } else {
                error_ = n < 0 ? errno : EIO;
            }
        }
    }
    pending_.clear();
}
