#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The states of the main button, as the dialog sets them. Enabling is the
// dialog's own: the press that starts an upgrade only disables the button,
// which keeps "Configure" until the image's first share is sent.
enum class ButtonStep : uint8_t {
    NotStarted,    // the form as the dialog opens, before its first tick
    NoLogger,      // none loaded: none plugged, or the one plugged refused
    Ready,         // a logger loaded: a press writes the form, upgrading it first when due
    OfferedAgain,  // nothing was sent (a field refused, or nothing queued): a press tries again
    Configuring,   // the settings are written; kept until the logger is unplugged
    Upgrading,     // the image is sent, `percent` of it so far
    Restarting,    // the image taken, the logger restarts with it
};

struct ButtonState {
    ButtonStep step = ButtonStep::NotStarted;
    uint8_t percent = 0;  // of the image sent, while Upgrading
    friend bool operator==(ButtonState, ButtonState) = default;
};

// The button's texts by step, the logger's own: Upgrading's is the format
// of its percentage.
inline constexpr const char16_t* BUTTON_TEXTS[] = {
    u"Plug Device", u"Input Device", u"Configure", u"写入配置(HID)", u"配置中...", u"升级中(%02d%%)", u"正在更新固件",
};

constexpr const char16_t* ButtonTextOf(ButtonStep step) { return BUTTON_TEXTS[static_cast<size_t>(step)]; }

// What the button shows in `state`.
std::u16string ButtonText(ButtonState state);
