#pragma once

#include <streambuf>
#include <string>

class StopRequests;

// An output stream's buffer over a file descriptor (standard output or
// error) that takes a reader gone (EPIPE, with SIGPIPE ignored) for a stop
// request instead of the end of the process: a `datalogger-cli ... | head`
// that has seen enough must not leave a logger with half its image. What is
// written after that is dropped. Lines go out whole.
class FdOutput : public std::streambuf {
public:
    FdOutput(int fd, StopRequests* stop, std::string name);
    ~FdOutput() override;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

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
};
