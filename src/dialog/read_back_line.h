#pragma once

#include <cstdint>
#include <string>

#include "params/read_back.h"
#include "platform/dialog_controls.h"

// The line at the bottom of the form that says what the logger, read back
// after a configuration, holds of it: written and verified, the settings it
// shows otherwise (named as the form's labels name them), or that it could
// not be read back.
std::u16string ReadBackLine(const Form& form, const ReadBackReport& report);

// The setting a record carries, as the label that names its control in
// `form` says it (without the colon); empty for a record of no setting.
std::u16string SettingName(const Form& form, uint8_t code);
