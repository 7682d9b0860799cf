#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ansi_code_page.h"

// The ANSI code pages a user may choose for the logger's texts: Windows'
// ANSI code pages that this system can convert.
std::optional<CodePage> ParseCodePageOption(std::string_view text, std::string& error);

// The lines of --help that say what --codepage does.
std::string CodePageOptionHelp();
