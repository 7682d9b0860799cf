#include "hid/reader_thread.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "hid/link_state.h"
#include "hid/upgrade_branch.h"
#include "platform/message_box.h"

namespace {

using namespace std::chrono_literals;

// The reader's short period (SearchPolicy): after a loss, while a logger it
// found cannot be opened, for a while after a change, and always when it
// cannot be told of changes.
constexpr auto SEARCH_PERIOD = 50ms;
// While a reply waits for its consumer the reader posts no read and so cannot
// see the device go; it looks by path this often instead.
constexpr auto HOLDING_PRESENCE_PERIOD = std::chrono::milliseconds(READ_WAIT_MS);

bool Sending() { return g_upgradeState.load(std::memory_order_acquire) == UPGRADE_SENDING; }

}  // namespace

namespace {
std::atomic<ThreadStarter> g_threadStarter{nullptr};
}  // namespace

void SetReaderThreadStarter(ThreadStarter starter) { g_threadStarter = starter; }

ReaderThread::ReaderThread(UpgradeBranch* upgrade, std::function<void(OpenRefusal)> refused)
    : upgrade_(upgrade), refused_(std::move(refused)), search_(SEARCH_PERIOD) {}

bool ReaderThread::Start() {
    if (thread_.joinable()) return true;
    stop_ = std::stop_source();
    try {
        const ThreadStarter starter = g_threadStarter.load();
        thread_ = starter ? starter([this] { Run(); }) : std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ReaderThread::Stop() {
    if (thread_.joinable()) {
        stop_.request_stop();  // wakes every wait of the reader
        Hid().InterruptReads();
        thread_.join();
    }
    // Closed here, once no read of the thread can use them any more. A write
    // still under way ends on its writer's thread, which then closes the
    // device and lets go of the node.
    CloseHandles();
}

void ReaderThread::CloseHandles() {
    // The link's handles are this reader's only if it opened them.
    HidAccess* const access = std::exchange(heldBy_, nullptr);
    if (!access) return;
    const HidHandle read = g_hRead.exchange(INVALID_HID_HANDLE, std::memory_order_acq_rel);
    const HidHandle write = g_hWrite.exchange(INVALID_HID_HANDLE, std::memory_order_acq_rel);
    g_devicePath.clear();
    if (read != INVALID_HID_HANDLE) access->Close(read);
    if (write != INVALID_HID_HANDLE) access->Close(write);
}

void ReaderThread::Run() {
    // Named for the system's tools (top -H, the resource benchmark).
    pthread_setname_np(pthread_self(), "logger-reader");
    const std::stop_token stop = stop_.get_token();
    while (!stop.stop_requested()) Pass(stop);
}

void ReaderThread::RunOnce() { Pass(stop_.get_token()); }

void ReaderThread::Pass(const std::stop_token& stop) {
    // The control loop has not yet taken the last opening or loss.
    if (g_linkEvent.load(std::memory_order_acquire) != LINK_NONE) {
        WaitFor([] { return g_linkEvent.load(std::memory_order_acquire) == LINK_NONE; }, 1s, stop);
        return;
    }
    if (g_hRead.load(std::memory_order_acquire) == INVALID_HID_HANDLE) {
        OpenDevice();
        return;
    }
    // A reply waits for its consumer: no new read until it is released.
    if (g_replyState.load(std::memory_order_acquire) >= 0) {
        const bool released = WaitFor(
            [] { return Sending() || g_replyState.load(std::memory_order_acquire) < 0; },
            HOLDING_PRESENCE_PERIOD, stop);
        if (stop.stop_requested()) return;
        if (Sending()) {
            // A stray report that came just before an upgrade started:
            // no one else takes answers while an image is sent.
            ReleaseReply();
        } else if (!released && !Hid().DeviceStillPresent(g_devicePath)) {
            CloseDevice();
        }
        return;
    }
    ReceiveReport();
}

void ReaderThread::ReceiveReport() {
    const HidHandle read = g_hRead.load(std::memory_order_acquire);
    // Post before publishing REPLY_ARMED: a sender that sees it may write, and
    // its answer must find the read waiting. Whatever came before then
    // answers no report a sender is yet to write.
    Hid().PostRead(read);
    if (std::exchange(dropBeforeArming_, false)) DropQueuedReports(read);
    SetReplyState(REPLY_ARMED);
    if (!Sending()) quietUntil_.reset();

    // The read's time limit; an upgrade report written on this read moves it
    // to a full wait from that write, so that an answer is never judged
    // missing before it had its time. While the answers to the copies of a
    // report are awaited, the quiet interval's end is the limit instead.
    auto deadline = quietUntil_ ? *quietUntil_ : Now() + std::chrono::milliseconds(READ_WAIT_MS);
    const auto writeUpgradeReport = [&] {
        DropQueuedReports(read);
        upgrade_->SendUpgradeStep(false);
        deadline = Now() + std::chrono::milliseconds(READ_WAIT_MS);
    };
    if (advanceUpgrade_) {
        advanceUpgrade_ = false;
        if (upgrade_) writeUpgradeReport();
    }

    // An upgrade report is answered only once its write has ended, which a
    // logger erasing its flash can hold for seconds: while the write is
    // pending the answer's wait has not begun.
    bool writePending = false;
    for (;;) {
        if (stop_.stop_requested()) return;
        if (Hid().WritesFailing(g_hWrite.load(std::memory_order_acquire))) {
            LetGoOfWedgedDevice();
            return;
        }
        if (upgrade_ && upgrade_->FirstReportDue()) writeUpgradeReport();
        if (Sending() && !quietUntil_) {
            const bool pending = Hid().WritePending(g_hWrite.load(std::memory_order_acquire));
            if (pending || writePending) deadline = Now() + std::chrono::milliseconds(READ_WAIT_MS);
            writePending = pending;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
        if (left.count() <= 0) {
            if (quietUntil_) {
                // No further answer came: the next report may go.
                quietUntil_.reset();
                if (upgrade_ && Sending()) {
                    advanceUpgrade_ = upgrade_->UpgradeAnswersQuiet() == UpgradeBranch::Next::Send;
                }
                return;
            }
            CheckPresence();
            return;
        }
        uint32_t count = 0;
        const int slice = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), READ_SLICE_MS));
        const ReadOutcome outcome = Hid().WaitRead(read, g_inReport.data(), count, slice);
        if (stop_.stop_requested()) return;
        switch (outcome) {
        case ReadOutcome::TimedOut:
            continue;  // the deadline decides
        case ReadOutcome::WaitFailed:
            AfxMessageBox(u"HID接收错误!");
            return;
        case ReadOutcome::Completed:
            if (count > 0 && (count != REPORT_SIZE || g_inReport[0] != REPORT_ID)) {
                // hidraw hands over whatever input report arrived, of its own
                // length and report id; only a whole report 0x01 is the
                // logger's answer. Anything else is dropped and the same read
                // goes on: nothing is sent again for it.
                continue;
            }
            TakeReport(count);
            return;
        }
    }
}

void ReaderThread::DropQueuedReports(HidHandle read) {
    // hidraw keeps at most this many reports for a reader.
    constexpr int MOST_QUEUED = 64;
    int dropped = 0;
    std::array<uint8_t, REPORT_SIZE> report{};
    for (int i = 0; i < MOST_QUEUED; ++i) {
        uint32_t count = 0;
        const ReadOutcome outcome = Hid().WaitRead(read, report.data(), count, 0);
        if (outcome == ReadOutcome::WaitFailed) AfxMessageBox(u"HID接收错误!");
        if (outcome != ReadOutcome::Completed || count == 0) break;  // none left, or the logger has gone
        if (count == REPORT_SIZE && report[0] == REPORT_ID && IsLegalPL(report[REPORT_PL])) ++dropped;
    }
    if (dropped > 0 && upgrade_ && Sending()) upgrade_->UpgradeAnswersDropped(dropped);
}

void ReaderThread::TakeReport(uint32_t count) {
    if (count != REPORT_SIZE) {
        CheckPresence();
        return;
    }
    if (!IsLegalPL(g_inReport[REPORT_PL])) {
        AfxMessageBox(u"HID接收到非法帧!");
        return;  // still REPLY_ARMED: the next pass posts a new read
    }
    SetReplyState(g_inReport[REPORT_PL] - PL_MIN);
    if (!Sending()) {
        // The reply now waits for its sender; once released, what else came
        // meanwhile is no answer to the sender's next report.
        dropBeforeArming_ = true;
        return;
    }
    // During an upgrade the reader consumes the answers itself.
    SetReplyState(REPLY_NONE);
    if (!upgrade_) return;
    const UpgradeBranch::Next next = upgrade_->JudgeUpgradeReply();
    advanceUpgrade_ = next == UpgradeBranch::Next::Send;
    if (next == UpgradeBranch::Next::AwaitAnother) {
        quietUntil_ = Now() + std::chrono::milliseconds(QUIET_INTERVAL_MS);
    } else {
        quietUntil_.reset();
    }
}

void ReaderThread::CheckPresence() {
    if (Hid().DeviceStillPresent(g_devicePath)) {
        // A report whose write has not ended is on its way still: a copy
        // would reach the logger twice, and its answer be taken for the
        // next report's.
        if (Sending() && upgrade_ && !Hid().WritePending(g_hWrite.load(std::memory_order_acquire))) {
            DropQueuedReports(g_hRead.load(std::memory_order_acquire));
            upgrade_->SendUpgradeStep(true);
        }
        return;
    }
    CloseDevice();
}

void ReaderThread::LetGoOfWedgedDevice() {
    wedged_.push_back(g_devicePath);
    CloseDevice();
}

std::vector<std::string> ReaderThread::UsableLoggers() {
    std::vector<std::string> paths = Hid().EnumerateLoggers();
    // A logger let go of for its failing writes is still attached, and would
    // fail again as soon as it is opened: it is left alone, as if it were
    // not there, until an enumeration no longer finds it (it was unplugged,
    // or it restarted by itself). Trying it again after a pause instead
    // would cost the user a "connect the logger" message every few seconds
    // for as long as it stays wedged, when the message already asked for
    // the one thing that helps.
    std::erase_if(wedged_, [&paths](const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) == paths.end();
    });
    std::erase_if(paths, [this](const std::string& path) {
        return std::find(wedged_.begin(), wedged_.end(), path) != wedged_.end();
    });
    return paths;
}

void ReaderThread::CloseDevice() {
    CloseHandles();
    quietUntil_.reset();
    // Another logger may still be attached, or this one back at once.
    search_.LookNext(SearchPolicy::Next::Soon);
    SetLinkEvent(LINK_LOST);
}

void ReaderThread::OpenDevice() {
    const bool told = Hid().WatchesDeviceChanges();
    if (const auto pause = search_.Pause(told, Hid().DeviceChanges(), Now()); pause.count() > 0) {
        if (told) {
            // A change ends the pause: a node that refused this user until
            // udev had applied the rule is opened as soon as udev announces it.
            Hid().WaitForDeviceChange(search_.ChangesSeen(), Now() + pause, stop_.get_token());
        } else {
            WaitFor([] { return false; }, pause, stop_.get_token());
        }
    }
    if (stop_.stop_requested()) return;

    search_.Looking(Hid().DeviceChanges(), Now());
    const std::vector<std::string> paths = UsableLoggers();
    for (std::string& path : g_devicePaths) path.clear();
    const size_t count = std::min(paths.size(), g_devicePaths.size());
    std::copy_n(paths.begin(), count, g_devicePaths.begin());
    g_deviceCount.store(static_cast<uint8_t>(count), std::memory_order_release);
    permissionHint_.Attached(paths);
    search_.LookNext(count != 0 ? SearchPolicy::Next::Soon : SearchPolicy::Next::WhenDue);
    if (count == 0) return;

    g_devicePath = g_devicePaths[0];
    const HidHandle read = Hid().OpenForReading(g_devicePath);
    const HidHandle write = Hid().OpenForWriting(g_devicePath);
    if (read != INVALID_HID_HANDLE && write != INVALID_HID_HANDLE) {
        permissionHint_.NotRefused(g_devicePath);
        heldBy_ = &Hid();
        g_hRead.store(read, std::memory_order_release);
        g_hWrite.store(write, std::memory_order_release);
        g_replyState.store(REPLY_NONE, std::memory_order_release);
        dropBeforeArming_ = false;
        SetLinkEvent(LINK_OPENED);
        return;
    }
    // Held by another program, or not yet accessible: try again next round,
    // without a message. A logger this user may not open at all is said with
    // why and the fix, when PermissionHint believes the refusal.
    if (read != INVALID_HID_HANDLE) Hid().Close(read);
    if (write != INVALID_HID_HANDLE) Hid().Close(write);
    const std::optional<OpenRefusal> refusal = Hid().OpenRefused(g_devicePath);
    if (!refusal || !RefusesThisUser(*refusal)) {
        permissionHint_.NotRefused(g_devicePath);
        return;
    }
    if (permissionHint_.Refused(g_devicePath, *refusal)) {
        AfxMessageBox(RefusedMessage(g_devicePath, *refusal));
        if (refused_) refused_(*refusal);
    }
}
