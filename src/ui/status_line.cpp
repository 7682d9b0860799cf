#include "ui/status_line.h"

#include <optional>
#include <utility>

#include "dialog/button_texts.h"
#include "platform/english_text.h"

namespace {

constexpr char16_t PLUG_HINT[] = u"Plug a logger into a USB port.";
constexpr char16_t CONFIGURING[] = u"配置中...";
constexpr char16_t WRITTEN_HINT[] = u"The settings are written. Unplug the logger to configure the next one.";
constexpr char16_t FAILED_HINT[] = u"The settings were not written. Unplug the logger and plug it in again to retry.";
constexpr char16_t NOT_UPGRADED_HINT[] =
    u"The firmware was not replaced, and the settings were not written. "
    u"Unplug the logger and plug it in again to retry.";
constexpr char16_t REFUSED_AFTER_UPGRADE[] = u"upgraded; not written";

// The share of the image sent, when `button` is the upgrade's progress.
std::optional<int> UpgradeProgressOf(std::u16string_view button) {
    const std::u16string_view format = UPGRADE_PROGRESS_TEXT;
    const std::u16string_view before = format.substr(0, format.find(u'%'));
    if (!button.starts_with(before)) return std::nullopt;
    int percent = 0;
    for (size_t i = before.size(); i < button.size() && button[i] >= u'0' && button[i] <= u'9' && percent < 100; ++i) {
        percent = percent * 10 + (button[i] - u'0');
    }
    if (FormatText(format, {percent}) != button) return std::nullopt;
    return percent;
}

}  // namespace

std::u16string StatusLineText(std::u16string_view button, bool englishWanted, ConfigurationEnd end,
                              std::u16string_view setting) {
    // The button's two texts while the dialog has no logger.
    if (button == u"Plug Device" || button == u"Input Device") return PLUG_HINT;
    // The button keeps the text it had when the upgrade ended, or offers
    // the configuration again after a refused field: the line says why.
    if (end == ConfigurationEnd::NotUpgraded) return NOT_UPGRADED_HINT;
    if (end == ConfigurationEnd::RefusedAfterUpgrade) {
        return setting.empty() ? REFUSED_AFTER_UPGRADE : REFUSED_AFTER_UPGRADE + (u": " + std::u16string(setting));
    }
    // The button stays at "配置中..." after the configuration, until the
    // logger is unplugged: the line says what became of it.
    if (button == CONFIGURING && end != ConfigurationEnd::None) {
        return end == ConfigurationEnd::Written ? WRITTEN_HINT : FAILED_HINT;
    }
    if (!englishWanted) return {};
    if (const std::optional<int> percent = UpgradeProgressOf(button)) {
        return EnglishText(UPGRADE_PROGRESS_TEXT, {*percent});
    }
    return EnglishBeside(button, EnglishText(button));
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("statusLine"));
    setTextFormat(Qt::PlainText);
}

void StatusLine::FollowButton(const std::u16string& text, QWidget& button) {
    if (followed_ && text == button_) return;
    button_ = text;
    end_ = ConfigurationEnd::None;
    setting_.clear();
    followed_ = true;
    Say(button);
}

void StatusLine::ConfigurationEnded(ConfigurationEnd end, std::u16string setting, QWidget& button) {
    end_ = end;
    setting_ = std::move(setting);
    Say(button);
}

void StatusLine::Say(QWidget& button) {
    const QString said = QString::fromStdU16String(StatusLineText(button_, !UserReadsChinese(), end_, setting_));
    if (said == QLabel::text()) return;
    setText(said);
    button.setAccessibleDescription(said);
}
