#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "hid/hid_access.h"
#include "hid/permission_hint.h"
#include "hid/search_policy.h"
#include "platform/waits.h"

class UpgradeBranch;

// The thread that owns the device connection: while no logger is open it
// looks for one whenever the HID devices change (every 50 ms when it cannot
// be told of changes), opens it, keeps one read posted, checks every
// input report and hands it to the waiting sender, notices when the device
// has gone (or stays attached but refuses every write, which counts as
// gone), and reports each opening and loss through g_linkEvent.
//
// The thread runs until Stop() (or destruction), so that a test or the
// program can end cleanly; nothing else ever stops it.
// Starts the reader's thread. The program uses std::thread; a test may stand
// in a starter that fails as the system can (std::system_error).
using ThreadStarter = std::thread (*)(std::function<void()> body);
void SetReaderThreadStarter(ThreadStarter starter);  // nullptr: std::thread

class ReaderThread {
public:
    // `refused` is told, on the reader's thread, of a logger found that this
    // user may not open, once per plug and after the box that gives the fix.
    explicit ReaderThread(UpgradeBranch* upgrade = nullptr, std::function<void(OpenRefusal)> refused = {});
    ~ReaderThread() { Stop(); }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Starts the thread unless it runs already. If the system cannot create
    // it, the dialog carries on without a reader (no logger is ever found);
    // false then.
    bool Start();
    // Ends the thread and lets go of the logger it has open, if any: both
    // handles are closed (with them the node's lock and the writer), so that
    // a dialog that ends leaves nothing held of a logger that stays attached.
    void Stop();

    // One pass of the thread's loop, on the calling thread, for a test that
    // drives the reader itself in step with the dialog instead of starting
    // it. Never together with a started thread.
    void RunOnce();

private:
    void Run();
    void Pass(const std::stop_token& stop);
    void OpenDevice();
    void ReceiveReport();
    void TakeReport(uint32_t count);
    // Reads and drops what the logger has sent and nobody read yet: no
    // report written after now is answered by it.
    void DropQueuedReports(HidHandle read);
    void CheckPresence();
    void CloseDevice();
    // Closes both handles, through the access that opened them.
    void CloseHandles();
    // The logger's writes keep failing though it is attached: lost.
    void LetGoOfWedgedDevice();
    // The loggers enumerated, less those let go of for failing writes.
    std::vector<std::string> UsableLoggers();

    UpgradeBranch* upgrade_;
    std::function<void(OpenRefusal)> refused_;
    // The access this reader's open handles belong to; null while it has
    // none. Kept so that a stop closes them even after the program has
    // already taken its access away.
    HidAccess* heldBy_ = nullptr;
    std::thread thread_;
    std::stop_source stop_;
    // The last upgrade answer was accepted: send the next report as soon as
    // the next read is posted.
    bool advanceUpgrade_ = false;
    // Reports queued before the next read is armed are dropped: set once a
    // reply has been handed to a sender, so that what came besides it is
    // not taken for the answer to the next command. (A logger just opened
    // has nothing queued from before: a new reader of a node gets only what
    // comes after it opened.)
    bool dropBeforeArming_ = false;
    // An upgrade report went more than once: the answers still due to its
    // copies are awaited until then, and nothing is written meanwhile.
    std::optional<MonotonicTime> quietUntil_;
    // When the next look for a logger comes.
    SearchPolicy search_;
    // When a logger this user may not open is said.
    PermissionHint permissionHint_;
    // Paths of loggers let go of for failing writes, while still attached.
    std::vector<std::string> wedged_;
};
