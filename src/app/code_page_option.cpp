#include "app/code_page_option.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace {

// Windows' ANSI code pages, in the order the help names them: the most asked
// for first, then a run that is named by its numbers only.
struct CodePageChoice {
    CodePage first;
    CodePage last;
    std::string_view name;
};

constexpr std::array CODE_PAGE_CHOICES = {
    CodePageChoice{936, 936, "Simplified Chinese"}, CodePageChoice{950, 950, "Traditional Chinese"},
    CodePageChoice{932, 932, "Japanese"},           CodePageChoice{949, 949, "Korean"},
    CodePageChoice{874, 874, "Thai"},               CodePageChoice{1250, 1258, ""},
};

// "936" or "1250 to 1258".
std::string Numbers(const CodePageChoice& choice) {
    std::string text = std::to_string(choice.first);
    if (choice.last != choice.first) text += " to " + std::to_string(choice.last);
    return text;
}

bool IsChoice(CodePage codePage) {
    return std::any_of(CODE_PAGE_CHOICES.begin(), CODE_PAGE_CHOICES.end(),
                       [&](const CodePageChoice& c) { return c.first <= codePage && codePage <= c.last; });
}

// The choices by number, as a refusal lists them.
std::string ChoicesInOrder() {
    std::vector<CodePageChoice> sorted(CODE_PAGE_CHOICES.begin(), CODE_PAGE_CHOICES.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const CodePageChoice& choice : sorted) text += (text.empty() ? "" : ", ") + Numbers(choice);
    return text;
}

// The window programs' help: an option's text starts in this column and is
// broken between words into lines of at most this many characters.
constexpr size_t HELP_TEXT_COLUMN = 22;
constexpr size_t HELP_TEXT_WIDTH = 65;

std::string HelpEntry(std::string_view option, std::string_view text) {
    std::string entry = "  " + std::string(option);
    entry.resize(HELP_TEXT_COLUMN, ' ');
    size_t lineWidth = 0;
    while (!text.empty()) {
        const std::string_view word = text.substr(0, text.find(' '));
        text.remove_prefix(std::min(text.size(), word.size() + 1));
        if (lineWidth > 0 && lineWidth + 1 + word.size() > HELP_TEXT_WIDTH) {
            entry += '\n' + std::string(HELP_TEXT_COLUMN, ' ');
            lineWidth = 0;
        } else if (lineWidth > 0) {
            entry += ' ';
            ++lineWidth;
        }
        entry += word;
        lineWidth += word.size();
    }
    return entry + '\n';
}

}  // namespace

std::optional<CodePage> ParseCodePageOption(std::string_view text, std::string& error) {
    CodePage codePage = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), codePage);
    const bool known = failed == std::errc() && end == text.data() + text.size() && IsChoice(codePage);
    if (!known) {
        error = "--codepage " + std::string(text) + ": not an ANSI code page (one of " + ChoicesInOrder() + ")";
        return std::nullopt;
    }
    if (!CodePageAvailable(codePage)) {
        error = "--codepage " + std::string(text) + ": this system cannot convert that code page";
        return std::nullopt;
    }
    return codePage;
}

std::string CodePageChoices() {
    std::string text;
    for (const CodePageChoice& choice : CODE_PAGE_CHOICES) {
        if (!text.empty()) text += ", ";
        text += Numbers(choice);
        // Appended in place: " " + std::string(...) makes GCC 12 at -O2 warn
        // (-Wrestrict) about its own string header.
        if (!choice.name.empty()) text.append(" ").append(choice.name);
    }
    return text;
}

std::string CodePageDefault() { return "the locale's, now " + std::to_string(GetACP()); }

std::string CodePageOptionHelp() {
    // The default on a line of its own, whatever the width of its number.
    return HelpEntry("--codepage N",
                     "the ANSI code page of the logger's texts (trademark, device name, user information), when "
                     "the desktop language's is not the one they were written in: " +
                         CodePageChoices() +
                         " the European and Middle Eastern ones (1252 Western); default:") +
           std::string(HELP_TEXT_COLUMN, ' ') + CodePageDefault() + '\n';
}
