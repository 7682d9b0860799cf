#include "app/code_page_option.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr std::array<CodePage, 14> ANSI_CODE_PAGES = {874,  932,  936,  949,  950,  1250, 1251,
                                                      1252, 1253, 1254, 1255, 1256, 1257, 1258};

}  // namespace

std::optional<CodePage> ParseCodePageOption(std::string_view text, std::string& error) {
    CodePage codePage = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), codePage);
    const bool known = failed == std::errc() && end == text.data() + text.size() &&
                       std::find(ANSI_CODE_PAGES.begin(), ANSI_CODE_PAGES.end(), codePage) != ANSI_CODE_PAGES.end();
    if (!known) {
        error = "--codepage " + std::string(text) + ": not an ANSI code page (one of 874, 932, 936, 949, 950, 1250 to 1258)";
        return std::nullopt;
    }
    if (!CodePageAvailable(codePage)) {
        error = "--codepage " + std::string(text) + ": this system cannot convert that code page";
        return std::nullopt;
    }
    return codePage;
}

std::string CodePageOptionHelp() {
    return "  --codepage N        the ANSI code page of the logger's texts (trademark, device name,\n"
           "                      user information), when the desktop language's is not the one\n"
           "                      they were written in: 936 Simplified Chinese, 950 Traditional\n"
           "                      Chinese, 932 Japanese, 949 Korean, 874 Thai, 1250 to 1258 the\n"
           "                      European and Middle Eastern ones (1252 Western); default:\n"
           "                      the locale's, now " +
           std::to_string(GetACP()) + "\n";
}
