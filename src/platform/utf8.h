#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 (file names, the command line) to UTF-16; each byte that does not
// belong to a well-formed sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// Where the first byte that does not belong to a well-formed sequence stands;
// npos when the whole text is UTF-8.
size_t FirstNonUtf8Byte(std::string_view text);
