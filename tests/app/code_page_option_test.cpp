/*
 * Checks the --codepage option: only Windows ANSI code pages parse, any refusal fills the error
 * text, and the help names the choices.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/code_page_option.h"

namespace {

TEST(CommandLine, OnlyWindowsAnsiCodePagesAreChosen) {
    for (const auto& [text, chosen] : std::vector<std::pair<std::string, CodePage>>{
             {"936", 936}, {"1252", 1252}, {"874", 874}, {"65001", 0}, {"0", 0}, {"936x", 0}, {"-936", 0}, {"", 0}}) {
        SCOPED_TRACE(text);
        std::string error;
        const std::optional<CodePage> parsed = ParseCodePageOption(text, error);
        // value_or(0) lets a refused parse compare as 0.
        EXPECT_EQ(parsed.value_or(0), chosen);
        // A chosen page leaves the error empty; a refused one fills it.
        EXPECT_EQ(error.empty(), chosen != 0);
    }
}

TEST(CommandLine, TheCodePageHelpNamesTheChoicesAndTheLocalesDefault) {
    // The help ends with GetACP(), the locale's current ANSI code page, so the expected text is
    // built at run time.
    EXPECT_EQ(CodePageOptionHelp(),
              "  --codepage N        the ANSI code page of the logger's texts (trademark, device name,\n"
              "                      user information), when the desktop language's is not the one\n"
              "                      they were written in: 936 Simplified Chinese, 950 Traditional\n"
              "                      Chinese, 932 Japanese, 949 Korean, 874 Thai, 1250 to 1258 the\n"
              "                      European and Middle Eastern ones (1252 Western); default:\n"
              "                      the locale's, now " +
                  std::to_string(GetACP()) + "\n");
    std::string error;
    // The optional converts to false when the page is refused.
    EXPECT_FALSE(ParseCodePageOption("65001", error));
    EXPECT_EQ(error, "--codepage 65001: not an ANSI code page (one of 874, 932, 936, 949, 950, 1250 to 1258)");
}

}  // namespace
