#pragma once

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

class UpgradeBranch;

// The thread that owns the device connection: it looks for a logger every
// 50 ms while none is open, opens it, keeps one read posted, checks every
// input report and hands it to the waiting sender, notices when the device
// has gone, and reports each opening and loss through g_linkEvent.
//
// The thread runs until Stop() (or destruction), so that a test or the
// program can end cleanly; nothing else ever stops it.
// Starts the reader's thread. The program uses std::thread; a test may stand
// in a starter that fails as the system can (std::system_error).
using ThreadStarter = std::thread (*)(std::function<void()> body);
void SetReaderThreadStarter(ThreadStarter starter);  // nullptr: std::thread

class ReaderThread {
public:
    explicit ReaderThread(UpgradeBranch* upgrade = nullptr) : upgrade_(upgrade) {}
    ~ReaderThread() { Stop(); }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Starts the thread unless it runs already. If the system cannot create
    // it, the dialog carries on without a reader (no logger is ever found);
    // false then.
    bool Start();
    void Stop();

private:
    void Run();
    void OpenDevice();
    void ReceiveReport();
    void TakeReport(uint32_t count);
    void CheckPresence();
    void CloseDevice();

    UpgradeBranch* upgrade_;
    std::thread thread_;
    std::stop_source stop_;
    // The last upgrade answer was accepted: send the next report as soon as
    // the next read is posted.
    bool advanceUpgrade_ = false;
};
