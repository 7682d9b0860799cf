/*
 * Chooses the status line's text from the button's state and from how the configuration ended, and
 * shows it in a plain-text, word-wrapped label. StatusLine keeps the last state and facts. Each of
 * its three entry points updates them and calls Say, which recomputes the whole text and copies it
 * into the button's accessible description.
 */
#include "ui/status_line.h"

#include <utility>

#include "dialog/button_texts.h"
#include "platform/english_text.h"

namespace {

constexpr char16_t PLUG_HINT[] = u"Plug a logger into a USB port.";
constexpr char16_t FAILED_HINT[] = u"The settings were not written. Unplug the logger and plug it in again to retry.";
constexpr char16_t NOT_UPGRADED_HINT[] =
    u"The firmware was not replaced, and the settings were not written. "
    u"Unplug the logger and plug it in again to retry.";
constexpr char16_t REFUSED_AFTER_UPGRADE[] = u"upgraded; not written";
constexpr char16_t REFUSED_SETTING[] =
    u"Nothing was written: %s was refused. Correct it and press the button to write the settings.";
constexpr char16_t REFUSED_UNNAMED[] =
    u"Nothing was written: a setting was refused. Correct it and press the button to write the settings.";

}  // namespace

std::u16string StatusLineText(ButtonState button, bool englishWanted, const StatusFacts& facts) {
    // Checked first, so no end fact or announcement is said while no logger is attached.
    if (button.step == ButtonStep::NotStarted || button.step == ButtonStep::NoLogger) return PLUG_HINT;
    // The button keeps the text it had when the upgrade ended, or offers
    // the configuration again after a refused field: the line says why.
    switch (facts.end) {
    case ConfigurationEnd::NotUpgraded: return NOT_UPGRADED_HINT;
    case ConfigurationEnd::RefusedAfterUpgrade:
        // With setting S the text is "upgraded; not written: S"; without a setting it is the fixed
        // text alone.
        return facts.setting.empty() ? REFUSED_AFTER_UPGRADE : REFUSED_AFTER_UPGRADE + (u": " + facts.setting);
    case ConfigurationEnd::Refused:
        return facts.setting.empty() ? std::u16string(REFUSED_UNNAMED) : FormatText(REFUSED_SETTING, {facts.setting});
    // None, Written and Failed fall through to the button-driven cases below.
    default: break;
    }
    // The button stays at Configuring after the configuration, until the
    // logger is unplugged: a failure is said here; a write, by the read-back
    // line on the form.
    const bool configuring = button.step == ButtonStep::Configuring;
    if (configuring && facts.end == ConfigurationEnd::Failed) return FAILED_HINT;
    if (configuring && facts.end == ConfigurationEnd::Written) return {};
    // Ready says the announcement in every locale; it is empty when no upgrade is due.
    if (button.step == ButtonStep::Ready) return facts.upgradeAnnouncement;
    if (!englishWanted) return {};
    // The percent is filled into the step's English, for example 42 into the upgrading text.
    if (button.step == ButtonStep::Upgrading) return EnglishText(ButtonTextOf(button.step), {button.percent});
    const std::u16string shown = ButtonText(button);
    return EnglishBeside(shown, EnglishText(shown));
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("statusLine"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void StatusLine::FollowButton(ButtonState state, QWidget& button) {
    if (followed_ && state == button_) return;
    button_ = state;
    // A new state clears the end facts, so a hint from the last configuration goes away with the
    // state it belonged to; the announcement stays.
    facts_.end = ConfigurationEnd::None;
    facts_.setting.clear();
    followed_ = true;
    Say(button);
}

void StatusLine::ConfigurationEnded(ConfigurationEnd end, std::u16string setting, QWidget& button) {
    facts_.end = end;
    facts_.setting = std::move(setting);
    Say(button);
}

void StatusLine::AnnounceUpgrade(std::u16string announcement, QWidget& button) {
    facts_.upgradeAnnouncement = std::move(announcement);
    Say(button);
}

void StatusLine::Say(QWidget& button) {
    const QString said = QString::fromStdU16String(StatusLineText(button_, !UserReadsChinese(), facts_));
    // Skipped when the text is unchanged, so the accessible description is not set again for
    // nothing.
    if (said == QLabel::text()) return;
    setText(said);
    button.setAccessibleDescription(said);
}
