#include "dialog/read_back_line.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dialog/control_ids.h"
#include "dialog/usb_dlg.h"
#include "params/parameter_codes.h"
#include "platform/format_text.h"

namespace {

struct SettingControl {
    uint8_t code;
    int control;
};

// The control that shows the setting of each record; the third channel's
// limits are named by the labels of the type loaded.
constexpr SettingControl SETTING_CONTROLS[] = {
    {PARAM_START_DELAY, IDC_START_DELAY},
    {PARAM_LOG_INTERVAL, IDC_LOG_INTERVAL},
    {PARAM_TEMP_HIGH, IDC_TEMP_HIGH},
    {PARAM_TEMP_LOW, IDC_TEMP_LOW},
    {PARAM_REPORT_LANGUAGE, IDC_REPORT_LANGUAGE},
    {PARAM_TEMP_UNIT, IDC_TEMP_UNIT},
    {PARAM_DEVICE_ID, IDC_DEVICE_ID},
    {PARAM_DEVICE_NAME, IDC_DEVICE_NAME},
    {PARAM_WEBSITE, IDC_WEBSITE},
    {PARAM_USER_INFO, IDC_USER_INFO},
    {PARAM_TRADEMARK, IDC_TRADEMARK},
    {PARAM_HUM_HIGH, IDC_HUM_HIGH},
    {PARAM_HUM_LOW, IDC_HUM_LOW},
    {PARAM_ALERT_LED_INTERVAL, IDC_ALARM_LED_DUTY},
    {PARAM_RECORD_LED_INTERVAL, IDC_RECORD_LED_DUTY},
    {PARAM_TIME_ZONE, IDC_TIME_ZONE},
    {PARAM_DATE_FORMAT, IDC_DATE_FORMAT},
    {PARAM_EXPORT_CSV, IDC_EXPORT_CSV},
    {PARAM_ENABLE_ALARM, IDC_ENABLE_ALARM},
    {PARAM_PDF_PASSWORD, IDC_PDF_PASSWORD},
    {PARAM_CH3_UNIT, IDC_CH3_UNIT},
    {PARAM_ILLUM_HIGH, IDC_CH3_HIGH},
    {PARAM_ILLUM_LOW, IDC_CH3_LOW},
    {PARAM_NOISE_HIGH, IDC_CH3_HIGH},
    {PARAM_NOISE_LOW, IDC_CH3_LOW},
    {PARAM_WIND_HIGH, IDC_CH3_HIGH},
    {PARAM_WIND_LOW, IDC_CH3_LOW},
};

// More names than this make the line unreadable; the rest are counted.
constexpr size_t NAMES_SHOWN = 4;

// A label's text as a name: no zero-width space, blanks collapsed, no
// colon at the end.
std::u16string AsName(const std::u16string& text) {
    std::u16string name;
    for (char16_t c : text) {
        if (c == u'\u200B' || (c == u' ' && (name.empty() || name.back() == u' '))) continue;
        name += c;
    }
    while (!name.empty() && (name.back() == u' ' || name.back() == u':')) name.pop_back();
    return name;
}

bool Overlaps(int from, int to, int at) { return at >= from && at <= to; }

// The label that names a control: for a check box without a text of its own
// the label over its box, to the right of the tick; for any other control
// the nearest label that ends left of it on its line.
std::u16string NamingLabel(const Form& form, int id) {
    const Control named = form.Get(id);
    if (named.kind == ControlKind::CheckBox && !named.text.empty()) return named.text;
    const DialogRect& r = named.rect;
    std::optional<Control> best;
    for (size_t i = 0; i < form.Count(); ++i) {
        const Control c = form.At(i);
        if (c.kind != ControlKind::Label || !c.shown || c.text.empty()) continue;
        if (!Overlaps(r.y, r.y + r.height, c.rect.y + c.rect.height / 2)) continue;
        const int end = c.rect.x + c.rect.width;
        const bool beside = named.kind == ControlKind::CheckBox ? Overlaps(r.x, r.x + r.width, c.rect.x) : end <= r.x;
        if (beside && (!best || end > best->rect.x + best->rect.width)) best = c;
    }
    return best ? best->text : u"";
}

}  // namespace

std::u16string SettingName(const Form& form, uint8_t code) {
    for (const SettingControl& s : SETTING_CONTROLS) {
        if (s.code == code) return AsName(NamingLabel(form, s.control));
    }
    return u"";
}

std::u16string ReadBackLine(const Form& form, const ReadBackReport& report) {
    switch (report.outcome) {
    case ReadBackOutcome::Verified: return u"Written and verified: you can unplug the logger.";
    case ReadBackOutcome::NotVerified: return u"Written, but not verified: the logger could not be read back.";
    case ReadBackOutcome::Differs: break;
    }
    std::vector<std::u16string> names;
    for (uint8_t code : report.DifferingCodes()) {
        std::u16string name = SettingName(form, code);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::u16string line = u"Written, but the logger shows other values for: ";
    for (size_t i = 0; i < names.size() && i < NAMES_SHOWN; ++i) {
        if (i != 0) line += u", ";
        line += names[i];
    }
    if (names.size() > NAMES_SHOWN) line += FormatText(u" and %d more", {names.size() - NAMES_SHOWN});
    return line + u".";
}

void CUSBDlg::SetReadBackLine(std::u16string text) {
    m_form.SetWindowText(IDC_READ_BACK, std::move(text));
    InvalidateControl(IDC_READ_BACK);
}
