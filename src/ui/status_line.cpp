#include "ui/status_line.h"

#include <optional>

#include "dialog/button_texts.h"
#include "platform/english_text.h"

namespace {

constexpr char16_t PLUG_HINT[] = u"Plug a logger into a USB port.";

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

std::u16string StatusLineText(std::u16string_view button, bool englishWanted) {
    // The button's two texts while the dialog has no logger.
    if (button == u"Plug Device" || button == u"Input Device") return PLUG_HINT;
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
    followed_ = true;
    const QString said = QString::fromStdU16String(StatusLineText(text, !UserReadsChinese()));
    if (said == QLabel::text()) return;
    setText(said);
    button.setAccessibleDescription(said);
}
