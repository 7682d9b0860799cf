#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>

#include "hid/hid_protocol.h"
#include "platform/message_box.h"
#include "platform/waits.h"

// State shared by the reader thread and the dialog's thread. Every variable
// that both threads touch is atomic (acquire/release); the buffers are handed
// over by those atomics: g_inReport belongs to the reader while g_replyState is
// negative and to the consumer otherwise, g_outReport to the one sender the
// control loop allows at a time.

// Matching paths of the last enumeration. Written by the reader only while no
// device is open; read by others only after they saw LINK_OPENED.
extern std::array<std::string, MAX_DEVICES> g_devicePaths;
extern std::atomic<uint8_t> g_deviceCount;
// Path of the device in use; empty after a loss. The reader's own.
extern std::string g_devicePath;

extern std::atomic<HidHandle> g_hRead;
// Valid while a device is open: the test for an open device everywhere.
extern std::atomic<HidHandle> g_hWrite;

extern std::array<uint8_t, REPORT_SIZE> g_outReport;
extern std::array<uint8_t, REPORT_SIZE> g_inReport;
extern std::atomic<int32_t> g_replyState;
extern std::atomic<int32_t> g_linkEvent;
extern std::atomic<uint8_t> g_upgradeState;

// The parameter block as received, from offset 0.
extern std::array<uint8_t, PARAMETER_BUFFER_SIZE> g_deviceInfo;

// Puts every variable above, and the record queue, back to the state the
// program starts in (no device, nothing pending); handles still open are
// closed through the HID access in place. Call with no reader running.
void ResetLinkState();

inline bool DeviceOpen() { return g_hWrite.load(std::memory_order_acquire) != INVALID_HID_HANDLE; }

// Setters of the shared state that waits look at: each wakes every wait
// (NotifyWaiters), so that no wait has to poll.
void SetReplyState(int32_t value);
// The consumer is done with g_inReport: the reader may post its next read.
// Does nothing unless a reply is held: a negative value belongs to the reader.
inline void ReleaseReply() {
    if (g_replyState.load(std::memory_order_acquire) >= 0) SetReplyState(REPLY_NONE);
}
void SetLinkEvent(int32_t value);
void SetUpgradeState(uint8_t value);

// Ends the sender's waits on the link at once, from any thread (the program
// is ending, or its user asked it to stop): an exchange in progress returns
// as if the logger had gone. Cleared by ResetLinkState.
void RequestLinkStop();
std::stop_token LinkStopToken();

// While one lives, a link stop is put off until it ends: a configuration
// begun is sent whole, up to its closing command, whatever is asked
// meanwhile, since a logger left between two records waits for the rest.
// Only the logger's loss or the exchange's own limits end it early.
class LinkStopHold {
public:
    LinkStopHold();
    ~LinkStopHold();
    LinkStopHold(const LinkStopHold&) = delete;
    LinkStopHold& operator=(const LinkStopHold&) = delete;
};
