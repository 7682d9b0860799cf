#pragma once

#include <QLabel>

#include <string>
#include <string_view>

// The line below the form. While the main button shows one of its Chinese
// states it gives the state's English ("升级中(42%)": "Upgrading the
// firmware: 42%"), unless the user's locale is a Chinese one; while no
// logger is attached it says how to attach one, and once a configuration
// has ended, while the button still shows "配置中..." until the logger is
// unplugged, whether it was written and what to do next (hints that have no
// Chinese text of the logger's, so they are shown in every locale); so too
// after an upgrade that ended without the new firmware, while the button
// keeps its last text, and after a field that the upgraded logger's block
// refused. Otherwise it is empty.
enum class ConfigurationEnd {
    None,
    Written,
    Failed,
    NotUpgraded,          // the image was refused, wrongly summed or not answered
    RefusedAfterUpgrade,  // upgraded, then a field refused against the new block
};

// What the status line says while the main button shows `button`, `end`
// being how the configuration it shows ended, if it has, and `setting` the
// name of the field refused after an upgrade.
std::u16string StatusLineText(std::u16string_view button, bool englishWanted,
                              ConfigurationEnd end = ConfigurationEnd::None, std::u16string_view setting = {});

class StatusLine : public QLabel {
public:
    explicit StatusLine(QWidget* parent);

    // The main button shows `text` now. The line, and the button's
    // accessible description, change only when the text did.
    void FollowButton(const std::u16string& text, QWidget& button);
    // The configuration the button shows under way has ended as `end` says;
    // `setting` names the field refused after an upgrade.
    void ConfigurationEnded(ConfigurationEnd end, std::u16string setting, QWidget& button);

private:
    void Say(QWidget& button);

    std::u16string button_;
    ConfigurationEnd end_ = ConfigurationEnd::None;
    std::u16string setting_;
    bool followed_ = false;
};
