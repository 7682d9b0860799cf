#pragma once

#include <QLabel>

#include <string>

#include "dialog/button_texts.h"

// The line below the form. While the main button shows one of its Chinese
// states it gives the state's English ("升级中(42%)": "Upgrading the
// firmware: 42%"), unless the user's locale is a Chinese one; while no
// logger is attached it says how to attach one; while the button offers
// "Configure" to a logger whose firmware that press would replace first, it
// announces the upgrade. Once a configuration has ended without the settings
// written it says why and what to do next: after a field refused (the
// button then offers "写入配置(HID)" again), after a failed write (the
// button stays at "配置中..." until the logger is unplugged), after an
// upgrade that ended without the new firmware (the button keeps its last
// text). These hints have no Chinese text of the logger's, so they are
// shown in every locale. A written configuration is told by the read-back
// line on the form, and here by nothing. Otherwise the line is empty.
enum class ConfigurationEnd {
    None,
    Written,
    Failed,
    Refused,              // a field refused; nothing was sent
    NotUpgraded,          // the image was refused, wrongly summed or not answered
    RefusedAfterUpgrade,  // upgraded, then a field refused against the new block
};

// What the window knows besides the button's state.
struct StatusFacts {
    ConfigurationEnd end = ConfigurationEnd::None;  // how the configuration shown ended, if it has
    std::u16string setting;                         // the field refused, as the form names it
    std::u16string upgradeAnnouncement;             // what Configure would do first for the logger loaded
};

// What the status line says while the main button is in `button`.
std::u16string StatusLineText(ButtonState button, bool englishWanted, const StatusFacts& facts = {});

class StatusLine : public QLabel {
public:
    explicit StatusLine(QWidget* parent);

    // The main button is in `state` now. The line, and the button's
    // accessible description, change only when the state did.
    void FollowButton(ButtonState state, QWidget& button);
    // The configuration the button shows under way has ended as `end` says;
    // `setting` names the field refused.
    void ConfigurationEnded(ConfigurationEnd end, std::u16string setting, QWidget& button);
    // What a press of Configure does first for the logger loaded now; empty
    // when no upgrade is due or no logger is loaded.
    void AnnounceUpgrade(std::u16string announcement, QWidget& button);

private:
    void Say(QWidget& button);

    ButtonState button_;
    StatusFacts facts_;
    bool followed_ = false;
};
