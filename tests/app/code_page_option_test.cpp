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
        EXPECT_EQ(parsed.value_or(0), chosen);
        EXPECT_EQ(error.empty(), chosen != 0);
    }
}

}  // namespace
