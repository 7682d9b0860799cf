#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/format_text.h"

// The English of the texts the logger's tool shows in Chinese, shown beside
// them (never instead). It comes from the gettext catalogue
// "datalogger-config", whose entries are keyed by the text as the code holds
// it: the template with its conversions (%s, %d), not a text formatted from
// it. A user whose LANGUAGE or locale names a language that has a
// catalogue of its own gets that language; everyone else gets English.

// The languages the catalogue is read in are fixed as the program loads,
// before main: they go through the process's environment (LANGUAGE), which
// no other thread may be reading meanwhile.

// The English of `format` formatted with `args` as FormatText does; the
// original formatted when the catalogue has no entry for it.
std::u16string EnglishText(std::u16string_view format, std::initializer_list<FormatArg> args);

// The English of a text shown as it stands (no conversions in it are
// filled); the text itself when the catalogue has no entry for it.
std::u16string EnglishText(std::u16string_view text);

// The English to show beside `shown`: empty unless `shown` holds Chinese and
// the catalogue gives it another text.
std::u16string EnglishBeside(std::u16string_view shown, std::u16string english);

// The text holds a CJK ideograph.
bool HoldsChinese(std::u16string_view text);

// The user's messages locale (LC_ALL, else LC_MESSAGES, else LANG) is a
// Chinese one: the Chinese texts need no English beside them.
bool UserReadsChinese();
