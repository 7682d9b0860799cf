/*
 * Watches the writes passed to the inner access for an image's first block and its close report,
 * clearing and setting the flags the exit hold reads.
 */
#include "ui/image_end_watch.h"

#include "hid/hid_protocol.h"

bool ImageEndWatch::RestartWritten() {
    return handedOver_.load(std::memory_order_acquire) && !inner_.WritePending(handle_.load(std::memory_order_acquire));
}

int ImageEndWatch::WriteReportNoWait(HidHandle handle, const uint8_t* report) {
    const uint8_t code = report[REPORT_CODE];
    // All three offset bytes zero mark the image's first block, which clears both flags before it
    // is written.
    const bool firstBlock = code == CMD_FIRMWARE && report[REPORT_OFFSET] == 0 && report[REPORT_OFFSET + 1] == 0 &&
                            report[REPORT_OFFSET + 2] == 0;
    if (firstBlock) {
        handedOver_.store(false, std::memory_order_release);
        endTold_.store(false, std::memory_order_release);
    }
    const int written = inner_.WriteReportNoWait(handle, report);
    if (code == CMD_FIRMWARE_CLOSE) {
        // The handle is stored before handedOver_, so a thread that sees the flag set also sees
        // this handle.
        handle_.store(handle, std::memory_order_release);
        handedOver_.store(true, std::memory_order_release);
    }
    return written;
}
