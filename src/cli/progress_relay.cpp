/*
 * Passes each worker's upgrade percentages from a pipe of its own to one terminal line shown in
 * place. Open makes one pipe per path. Start runs Relay on a thread that polls every read end,
 * splits each pipe's bytes into lines and shows only short all-digit ones. Finish closes the write
 * ends so each pipe reaches end of file once the workers' copies are closed too, joins the thread
 * and ends the open line. The mutex keeps the relay thread's lines and those taken under Lock from
 * mixing.
 */
#include "cli/progress_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Above the descriptors a worker is given (standard streams, guard,
// progress), so that none is one of them before it is moved there.
constexpr int LOWEST_PIPE_FD = 10;

void CloseAll(std::vector<int>& fds) {
    for (int& fd : fds) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace

std::string ProgressLine(int percent) {
    // One '#' per 5 %, in a bar 20 wide: 45 gives 9 '#' and 11 spaces.
    const int bar = percent / 5;
    return "upgrading the firmware [" + std::string(static_cast<size_t>(bar), '#') +
           std::string(static_cast<size_t>(20 - bar), ' ') + "] " + std::to_string(percent) + '%';
}

ProgressRelay::ProgressRelay(std::ostream& err, std::vector<std::string> paths)
    : paths_(std::move(paths)), line_(err) {}

ProgressRelay::~ProgressRelay() {
    Finish();
    CloseAll(readEnds_);
}

bool ProgressRelay::Open() {
    for (size_t i = 0; i < paths_.size(); ++i) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        // F_DUPFD_CLOEXEC gives the lowest free descriptor at or above LOWEST_PIPE_FD, still
        // closed on exec. The originals are then closed. Ends made before a failure stay in the
        // vectors, where Finish and the destructor close them.
        readEnds_.push_back(fcntl(ends[0], F_DUPFD_CLOEXEC, LOWEST_PIPE_FD));
        writeEnds_.push_back(fcntl(ends[1], F_DUPFD_CLOEXEC, LOWEST_PIPE_FD));
        close(ends[0]);
        close(ends[1]);
        if (readEnds_.back() < 0 || writeEnds_.back() < 0) return false;
    }
    return true;
}

void ProgressRelay::Start() { thread_ = std::thread([this] { Relay(); }); }

void ProgressRelay::Finish() {
    CloseAll(writeEnds_);
    if (thread_.joinable()) thread_.join();
    const std::lock_guard lock(mutex_);
    line_.End();
}

std::unique_lock<std::mutex> ProgressRelay::Lock() {
    std::unique_lock lock(mutex_);
    line_.End();
    return lock;
}

void ProgressRelay::Relay() {
    std::vector<std::string> pending(readEnds_.size());
    size_t open = readEnds_.size();
    while (open > 0) {
        std::vector<pollfd> polled;
        for (int fd : readEnds_) polled.push_back({fd, POLLIN, 0});
        // With no timeout, poll waits until some pipe has data or has reached end of file. An
        // interrupting signal only restarts the wait.
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            // A pipe already closed has a descriptor of -1 and is passed over.
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            char buffer[256];
            const ssize_t n = read(readEnds_[i], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 is end of file: every write end of that pipe has been closed.
            if (n <= 0) {
                close(readEnds_[i]);
                readEnds_[i] = -1;  // poll passes over a negative descriptor
                --open;
                continue;
            }
            pending[i].append(buffer, static_cast<size_t>(n));
            for (size_t end = pending[i].find('\n'); end != std::string::npos; end = pending[i].find('\n')) {
                const std::string line = pending[i].substr(0, end);
                pending[i].erase(0, end + 1);
                // Only 1 to 3 digits make a percentage: "45" shows 45, while "1000" or "4x" are
                // dropped. A part without its newline waits in `pending` for the rest.
                if (!line.empty() && line.size() <= 3 && line.find_first_not_of("0123456789") == std::string::npos) {
                    Show(i, std::stoi(line));
                }
            }
        }
    }
}

void ProgressRelay::Show(size_t worker, int percent) {
    // At 100 the line is shown and ended, so the next one starts below it.
    if (percent > 100) return;
    const std::lock_guard lock(mutex_);
    // A new worker's percentage first ends the line of the one shown before.
    if (openWorker_ != worker) line_.End();
    openWorker_ = worker;
    line_.Show(paths_[worker] + ": " + ProgressLine(percent), percent >= 100);
}
