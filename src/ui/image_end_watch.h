#pragma once

#include <atomic>

#include "hid/forwarding_access.h"

// The window's HID access, which watches an image's end: the dialog counts
// an image as done once it has made the restart report, before the reader
// has written it, and the reader says a refused image after it has counted
// it done. A window that ends must not end in between.
class ImageEndWatch : public ForwardingAccess {
public:
    using ForwardingAccess::ForwardingAccess;

    // The restart of the last image begun has been handed to the logger and
    // its write has ended. False from an image's first block on.
    bool RestartWritten();
    // How the last image begun ended has been told (TellEnd); true before
    // any image.
    bool EndTold() const { return endTold_.load(std::memory_order_acquire); }
    // The dialog has told how the image ended (its upgrade outcome, with
    // its message already shown).
    void TellEnd() { endTold_.store(true, std::memory_order_release); }

    int WriteReportNoWait(HidHandle handle, const uint8_t* report) override;

private:
    std::atomic<bool> handedOver_{false};
    std::atomic<HidHandle> handle_{INVALID_HID_HANDLE};
    std::atomic<bool> endTold_{true};
};
