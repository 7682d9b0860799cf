// Any bytes as a profile file. Reading never crashes; a refusal names the
// file and a reason on each of its lines, in UTF-8; a profile read is
// written back as the same profile. Put into the form of a loaded logger it
// is either refused before anything changes, or set as a user would set it,
// each setting left unset named; the form it makes is then checked, and any
// message is one of the tool's own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/headless_front_end.h"
#include "checks/system_texts.h"
#include "dialog/usb_dlg.h"
#include "platform/message_box.h"
#include "platform/utf8.h"
#include "profile/profile_in_form.h"
#include "profile/profile_json.h"
#include "sim/sim_logger.h"
#include "support/block_builder.h"
#include "support/dialog_rig.h"

namespace {

constexpr std::string_view SOURCE = "fuzz.json";

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    __builtin_trap();
}

// Each line begins with what names the file, then says why.
void RequireNamedLines(const std::string& lines, std::string_view prefix) {
    Require(FirstNonUtf8Byte(lines) == std::string_view::npos, "a refusal that is not UTF-8");
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(lines.find('\n', start), lines.size());
        const std::string_view line = std::string_view(lines).substr(start, end - start);
        Require(line.starts_with(prefix) && line.size() > prefix.size(), "a refusal line without the file or a reason");
        if (end == lines.size()) return;
        start = end + 1;
    }
}

class CheckedMessages : public MessageBoxHost {
public:
    void Show(std::u16string_view text) override {
        Require(IsSystemMessage(std::u16string(text)), "a message not the tool's own");
    }
};

// What each control shows.
std::vector<Control> Controls(const Form& form) {
    std::vector<Control> controls;
    for (size_t i = 0; i < form.Count(); ++i) controls.push_back(form.At(i));
    return controls;
}

bool SameShown(const std::vector<Control>& a, const std::vector<Control>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Control& x, const Control& y) {
        return x.text == y.text && x.items == y.items && x.selection == y.selection && x.check == y.check &&
               x.enabled == y.enabled && x.shown == y.shown;
    });
}

// A dialog without a reader, loaded with the simulated logger's block.
class LoadedForm {
public:
    LoadedForm() {
        SetLocalClock(&clock_);
        dlg_.OnInitDialog();
        frontEnd_.Tick(dlg_);  // the first tick
        LoadBlock(dlg_, SimLogger::DefaultBlock());
        frontEnd_.Tick(dlg_);
    }
    ~LoadedForm() { SetLocalClock(nullptr); }

    void Tick() { frontEnd_.Tick(dlg_); }
    Form& form() { return dlg_.form(); }
    CUSBDlg& dialog() { return dlg_; }

private:
    FakeLocalClock clock_;
    HeadlessFrontEnd frontEnd_;
    CUSBDlg dlg_{frontEnd_.Timer()};
};

void CheckFilled(const Profile& profile) {
    LoadedForm loaded;
    Form& form = loaded.form();
    const std::vector<Control> before = Controls(form);
    const FillResult fill = FillForm(profile, form, [&] { loaded.Tick(); });
    const std::string prefix = std::string(SOURCE) + ": settings.";
    if (!fill.error.empty()) {
        RequireNamedLines(fill.error, prefix);
        Require(SameShown(Controls(form), before), "a profile refused by the form changed it");
        return;
    }
    for (const std::string& line : fill.notSet) RequireNamedLines(line, prefix);
    // Each setting set shows the profile's value (an alert limit keeps one
    // decimal of it, as of a person's typing).
    for (const ProfileSetting& s : profile.settings) {
        if (s.info->kind == SettingKind::Decimal) continue;
        const std::string named = prefix + std::string(s.info->name) + ": ";
        const bool unset = std::any_of(fill.notSet.begin(), fill.notSet.end(),
                                       [&](const std::string& line) { return line.starts_with(named); });
        if (!unset && !(ShownValue(form, *s.info) == s.value)) {
            std::fprintf(stderr, "%s\n", std::string(s.info->name).c_str());
            Require(false, "a setting set does not show the profile's value");
        }
    }
    loaded.Tick();
    (void)loaded.dialog().ValidateForm();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static CheckedMessages messages;
    SetMessageBoxHost(&messages);
    // The loaded form needs no reader.
    SetReaderThreadStarter([](std::function<void()>) { return std::thread(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParsedProfile parsed = ParseProfile(text, SOURCE);
    if (!parsed.ok()) {
        RequireNamedLines(parsed.error, std::string(SOURCE) + ": ");
        return 0;
    }
    const ParsedProfile again = ParseProfile(ProfileToJson(parsed.profile), SOURCE);
    Require(again.ok(), "a profile written back is refused");
    Require(again.profile.settings.size() == parsed.profile.settings.size(), "a profile written back lost settings");
    for (size_t i = 0; i < parsed.profile.settings.size(); ++i) {
        Require(again.profile.settings[i].info == parsed.profile.settings[i].info &&
                    again.profile.settings[i].value == parsed.profile.settings[i].value,
                "a profile written back reads otherwise");
    }
    CheckFilled(parsed.profile);
    return 0;
}
