#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialog/button_texts.h"
#include "dialog/logger_refusal.h"
#include "params/read_back.h"
#include "hid/hid_access.h"

// What became of a configuration the dialog started, as a front end decides
// from it (never from the text of a message box). `shown` in each event is
// the text of the box the dialog showed for it, empty when it showed none.
enum class ConfigurationOutcome {
    Written,        // every record answered, the closing command sent
    EndFailed,      // "配置失败(结束命令失败)!": the closing command still went
    SendFailed,     // "配置失败(命令发送失败)!": a report not sent or not answered
    CommandError,   // "命令错误!": the logger refused a record
    BadQueueEntry,  // "HID命令格式错误!"
    Interrupted,    // the logger went with the configuration still queued
    FormInvalid,    // validation refused a field; `shown` is its message
    // The logger took its new firmware, but the form, checked again against
    // the new firmware's block, refused a field: "upgraded; not written:
    // <setting>". `shown` is the field's message; the focus is on the field.
    FormInvalidAfterUpgrade,
    NotQueued,      // the record queue did not take the configuration
};

enum class UpgradeOutcome {
    Restarting,         // the image was confirmed; the restart goes out now
    Refused,            // "升级操作被拒绝!"
    ChecksumWrong,      // "升级失败:固件校验错误!"
    Interrupted,        // the logger went while its image was sent
    // The logger accepted no block of its image for UPGRADE_STALL_LIMIT:
    // "Upgrade interrupted. Please ensure the device is properly connected!";
    // as after a refusal, nothing more is sent and the button keeps its last
    // text until the logger is unplugged.
    Stalled,
    MoreThanOneLogger,  // "升级失败,请确保只有一个设备插入USB!": nothing done
    ImageMismatch,      // "固件PID/VID不匹配!": configured without the upgrade
    ImageUnusable,      // no usable image file: configured without the upgrade
    RestartUnreadable,  // back from the restart, but its block could not be read
    NotBack,            // the upgraded logger did not come back in time, or another came
    DidNotTake,         // back from the restart still older than the image: loaded, not configured
};

// The logger whose block is on the form, as it was loaded.
struct LoadedLogger {
    uint16_t firmware = 0;  // its firmware version word, 0x5016 for V5.016
    uint8_t ch3Type = 0;    // the type of its third channel
    std::u16string deviceId;
    std::u16string name;
};

// The dialog's outcomes, raised at the places where its message boxes are
// shown (the boxes stay as they are). Calls come on the dialog's thread,
// except those the reader thread raises: LinkRefused, as it gives up opening
// a logger, and UpgradeProgress, the Restarting, Refused and ChecksumWrong
// outcomes and the button's Upgrading and Restarting states, while it sends
// the image. A sink must not block for long: the thread that raised the
// event waits.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;
    // A logger's block is on the form (the button offers "Configure", or its
    // configuration starts at once after an upgrade or with automatic set-up).
    virtual void DeviceLoaded(const LoadedLogger&) {}
    // An opened logger was not loaded: its block could not be read, it is of
    // another family or device, or it needs a newer tool: `refusal` says
    // which, with the firmware it reports.
    virtual void DeviceRefused(const LoggerRefusal& /*refusal*/) {}
    virtual void DeviceLost() {}
    // The logger found cannot be opened by this user, and no wait will
    // change that: `refusal` is NotPermitted, or NotYetSettled for a node
    // udev's daemon has not finished with for long. Once per plug, after the
    // box that gives the fix.
    virtual void LinkRefused(OpenRefusal /*refusal*/) {}
    virtual void ConfigurationFinished(ConfigurationOutcome, std::u16string_view /*shown*/) {}
    // After ConfigurationFinished with Written, unless verification is off:
    // the logger's block read again and compared with the records sent.
    // NotVerified when the logger did not answer the read or went away: the
    // configuration itself is still Written.
    virtual void ConfigurationVerified(const ReadBackReport&) {}
    // The main button shows `state` now (its text is ButtonText(state)):
    // raised each time the dialog sets it, also to the state it had.
    virtual void ButtonChanged(ButtonState) {}
    // Image bytes sent so far, of `size`.
    virtual void UpgradeProgress(uint32_t /*sent*/, uint32_t /*size*/) {}
    virtual void UpgradeFinished(UpgradeOutcome, std::u16string_view /*shown*/) {}
};
