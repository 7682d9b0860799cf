#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ansi_code_page.h"

// The ANSI code pages a user may choose for the logger's texts: Windows'
// ANSI code pages that this system can convert.
std::optional<CodePage> ParseCodePageOption(std::string_view text, std::string& error);

// The code pages --codepage takes, with the languages of the most asked for:
// "936 Simplified Chinese, ..., 1250 to 1258".
std::string CodePageChoices();

// What --codepage is without it: "the locale's, now 1252".
std::string CodePageDefault();

// The lines of the window programs' --help that say what --codepage does.
std::string CodePageOptionHelp();
