#pragma once

#include <ostream>
#include <streambuf>
#include <string>

class StopRequests;

// An output stream's buffer over a file descriptor (standard output or
// error, or a file) that takes a reader gone (EPIPE, with SIGPIPE ignored)
// for a stop request instead of the end of the process: a `datalogger-cli
// ... | head` that has seen enough must not leave a logger with half its
// image. What is written after that, or after any other failed write, is
// dropped; Close() tells of the failure. Lines go out whole.
class FdOutput : public std::streambuf {
public:
    FdOutput(int fd, StopRequests* stop, std::string name);
    ~FdOutput() override;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

    // Writes what is pending and closes the descriptor. Empty, or why some
    // of what was written to it did not arrive ("standard output: No space
    // left on device"); a reader that has gone is a stop request, and no
    // failure of its own.
    std::string Close();

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void Flush();

    const int fd_;
    StopRequests* stop_;
    const std::string name_;
    std::string pending_;
    bool gone_ = false;
    bool closed_ = false;
    int error_ = 0;  // of the first failed write, other than a reader gone
};

// The end of a run whose results went to `out`: the run's `status`, or, when
// its output could not be written or closed (said on `err`), the graver of
// it and CLI_USAGE.
int CloseOutput(FdOutput& out, std::ostream& err, int status);
