#include "hid/command_exchange.h"

#include <algorithm>
#include <cstring>

#include "hid/link_state.h"
#include "platform/message_box.h"

namespace {

using namespace std::chrono_literals;

// A reply nobody took is never taken for the next command's answer.
void DiscardUnconsumedReply() { ReleaseReply(); }

// Answers to reports of this link that ran out of time: each may still come,
// late, and be taken for a later command's. The sender's thread alone; the
// handle tells the link, since handles are never used again.
struct OwedAnswers {
    HidHandle link = INVALID_HID_HANDLE;
    int count = 0;
};
OwedAnswers g_owed;

int AnswersOwed() { return g_owed.link == g_hWrite.load(std::memory_order_acquire) ? g_owed.count : 0; }
void OweAnswer() {
    g_owed = {g_hWrite.load(std::memory_order_acquire), AnswersOwed() + 1};
}

// A report that goes after one whose answer ran out of time waits for that
// answer first, or for the quiet interval with none: the logger answers in
// order, and a reply carries nothing that says which report it answers (its
// offset is not to be relied on). What comes is dropped.
void AwaitOwedAnswers() {
    while (AnswersOwed() > 0) {
        const bool came = WaitFor(
            [] { return !DeviceOpen() || g_replyState.load(std::memory_order_acquire) >= 0; },
            std::chrono::milliseconds(QUIET_INTERVAL_MS), LinkStopToken());
        if (!came || !DeviceOpen()) {
            g_owed.count = 0;  // later than the quiet interval, it is taken for another's
            return;
        }
        ReleaseReply();
        --g_owed.count;
    }
}

}  // namespace

void BuildOutReport(uint8_t code, uint8_t pl, uint32_t offset, const uint8_t* payload) {
    g_outReport.fill(0);
    g_outReport[0] = REPORT_ID;
    g_outReport[REPORT_CODE] = code;
    g_outReport[REPORT_PL] = pl;
    g_outReport[REPORT_OFFSET] = static_cast<uint8_t>(offset);
    g_outReport[REPORT_OFFSET + 1] = static_cast<uint8_t>(offset >> 8);
    g_outReport[REPORT_OFFSET + 2] = static_cast<uint8_t>(offset >> 16);
    if (!IsLegalPL(pl)) {
        AfxMessageBox(u"HID命令非法:PL错误!");
        return;
    }
    if (pl > PL_MIN && payload != nullptr) {
        std::memcpy(g_outReport.data() + REPORT_PAYLOAD, payload, pl - PL_MIN);
    }
}

bool AwaitReaderArmed() {
    const std::stop_token stop = LinkStopToken();
    for (;;) {
        if (!DeviceOpen() || stop.stop_requested()) return false;
        const int32_t state = g_replyState.load(std::memory_order_acquire);
        if (state == REPLY_ARMED) return true;
        if (state >= 0) ReleaseReply();
        WaitFor(
            [] {
                return !DeviceOpen() || g_replyState.load(std::memory_order_acquire) != REPLY_NONE;
            },
            1ms, stop);
    }
}

namespace {

enum class WriteStep { Written, DeviceGone, WaitFailed, ShortWrite };

// Writes g_outReport once the reader is armed; a write that fails or does not
// complete in time is written again for as long as the device stays open. A
// logger that refuses every write stays open only until the reader judges it
// lost (HidAccess::WritesFailing), which ends this loop.
WriteStep WriteOutReport() {
    for (;;) {
        if (!AwaitReaderArmed()) return WriteStep::DeviceGone;
        const WriteResult result =
            Hid().WriteReport(g_hWrite.load(std::memory_order_acquire), g_outReport.data());
        switch (result.outcome) {
        case WriteOutcome::FailedAtOnce:
            if (!DeviceOpen()) return WriteStep::DeviceGone;
            // A device that refuses writes while the reader still holds it
            // open would otherwise be written to in a tight loop; its loss
            // ends the pause at once.
            WaitFor([] { return !DeviceOpen(); }, 1ms, LinkStopToken());
            continue;
        case WriteOutcome::NotCompleted:
            if (!DeviceOpen()) return WriteStep::DeviceGone;
            continue;
        case WriteOutcome::WaitFailed:
            AfxMessageBox(u"HID发送未知错误!");
            return WriteStep::WaitFailed;
        case WriteOutcome::Completed:
            if (!result.countFetched) return WriteStep::DeviceGone;
            if (result.count != REPORT_SIZE) return WriteStep::ShortWrite;
            return WriteStep::Written;
        }
    }
}

enum class Answer { Arrived, DeviceGone, None };

// The answer time-out: REPLY_POLLS polls of 1 ms, waited for as one span.
Answer AwaitAnswer() {
    const std::stop_token stop = LinkStopToken();
    const bool arrived = WaitFor(
        [] { return !DeviceOpen() || g_replyState.load(std::memory_order_acquire) >= 0; },
        std::chrono::milliseconds(REPLY_POLLS), stop);
    if (!DeviceOpen() || stop.stop_requested()) return Answer::DeviceGone;
    return arrived ? Answer::Arrived : Answer::None;
}

}  // namespace

SendResult SendReport(uint8_t code, uint8_t pl, uint32_t offset, const uint8_t* payload) {
    const SendResult noDevice = IsClosingCode(code) ? SendResult::Ok : SendResult::NoDevice;
    if (!DeviceOpen()) return noDevice;
    if (!IsClosingCode(code)) AwaitOwedAnswers();
    DiscardUnconsumedReply();
    BuildOutReport(code, pl, offset, payload);

    switch (WriteOutReport()) {
    case WriteStep::DeviceGone: return noDevice;
    case WriteStep::WaitFailed: return SendResult::WaitFailed;
    case WriteStep::ShortWrite: return SendResult::ShortWrite;
    case WriteStep::Written: break;
    }

    if (IsClosingCode(code)) {
        // Nothing comes back; give the device its one poll's pause.
        WaitFor([] { return false; }, 1ms);
        return SendResult::Ok;
    }
    switch (AwaitAnswer()) {
    case Answer::Arrived: return SendResult::Ok;
    case Answer::DeviceGone: return noDevice;
    case Answer::None: OweAnswer(); return SendResult::NoReply;
    }
    return SendResult::NoReply;
}

SendResult SendChunked(uint8_t code, const uint8_t* payload, uint32_t total,
                       const std::function<bool(SendResult result)>& check) {
    uint32_t sent = 0;
    SendResult result = SendResult::Ok;
    do {
        const uint32_t chunk = std::min<uint32_t>(total - sent, MAX_CHUNK);
        result = SendReport(code, static_cast<uint8_t>(chunk + PL_MIN), sent,
                            chunk > 0 ? payload + sent : nullptr);
        if (!check(result)) return result;
        ReleaseReply();
        sent += chunk;
    } while (sent < total);
    return result;
}

bool ReadParameterBlock() {
    // Nothing of the logger read before may stand in for this one's bytes.
    g_deviceInfo.fill(0);
    size_t received = 0;
    int wrongReplies = 0;
    while (DeviceOpen()) {
        AwaitOwedAnswers();
        DiscardUnconsumedReply();
        BuildOutReport(CMD_READ_PARAMETERS, PL_MIN, static_cast<uint32_t>(received), nullptr);
        if (WriteOutReport() != WriteStep::Written) return false;
        switch (AwaitAnswer()) {
        case Answer::Arrived: break;
        case Answer::None: OweAnswer(); return false;
        case Answer::DeviceGone: return false;
        }

        if (g_inReport[REPORT_CODE] == CMD_READ_PARAMETERS) {
            // The reader hands over only legal frames, so this is 0 to 58.
            const size_t length = std::min<size_t>(g_inReport[REPORT_PL] - PL_MIN, MAX_CHUNK);
            std::memcpy(g_deviceInfo.data() + received, g_inReport.data() + REPORT_PAYLOAD, length);
            received += length;
            ReleaseReply();
            // An empty chunk ends the block; one that ends short of the
            // fields the tool reads is refused like any bad block.
            if (length == 0) return received >= PARAMETER_BLOCK_USED;
        } else if (++wrongReplies > 10) {
            return false;
        }
        if (received >= PARAMETER_BLOCK_SIZE) return true;
    }
    return false;
}
