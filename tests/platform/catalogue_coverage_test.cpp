/*
 * Scans every .cpp, .h and .in file under SOURCE_FOLDER for double-quoted string literals that
 * hold CJK ideographs, then expects each one, byte for byte as written with its escapes, to be a
 * msgid of ENGLISH_CATALOGUE. CollectLiterals walks each source one character at a time, passing
 * over comments and character literals while it counts lines. CatalogueKeys joins the continuation
 * lines of a multi-line msgid into one key. The check for the upgrade's progress text catches a
 * scan that finds nothing at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct Literal {
    std::string where;  // file:line
    std::string text;   // as written between the quotes, escapes and all
};

// A CJK ideograph's UTF-8 sequence: U+4E00..U+9FFF start with 0xE4..0xE9.
bool HoldsChinese(const std::string& text) {
    // The bound keeps three bytes in reach from i; every byte position is tried as a lead.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0xE4 || lead > 0xE9) continue;
        // Example: E4 B8 80 gives (4 << 12) | (0x38 << 6) | 0 = 0x4E00, the first ideograph of the
        // range.
        const unsigned code = (lead & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                              (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if (code >= 0x4E00 && code <= 0x9FFF) return true;
    }
    return false;
}

// The string literals of one source file holding Chinese; comments and
// character literals are passed over.
void CollectLiterals(const std::filesystem::path& file, std::vector<Literal>& out) {
    std::ifstream in(file, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int line = 1;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
        } else if (source.compare(i, 2, "//") == 0) {
            // Stops just before the newline, so the next step counts it. With no newline left,
            // npos - 1 plus the loop's increment gives npos and the scan ends.
            i = source.find('\n', i) - 1;
        } else if (source.compare(i, 2, "/*") == 0) {
            const size_t end = std::min(source.find("*/", i + 2), source.size());
            // Newlines inside the block comment still count, so later literals keep their right
            // line.
            for (size_t j = i; j < end; ++j) line += source[j] == '\n';
            i = end + 1;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < source.size() && source[j] != c) j += source[j] == '\\' ? 2 : 1;
            const std::string text = source.substr(i + 1, j - i - 1);
            // Character literals are skipped but never kept; skipping them keeps a '"' from
            // opening a string.
            if (c == '"' && HoldsChinese(text)) out.push_back({file.string() + ":" + std::to_string(line), text});
            i = j;
        }
    }
}

// The msgids of a .po file, each as written between its quotes.
std::set<std::string> CatalogueKeys(const std::filesystem::path& po) {
    std::set<std::string> keys;
    std::ifstream in(po);
    std::string line, key;
    bool inKey = false;
    auto quoted = [](const std::string& text) {
        const size_t open = text.find('"');
        // Keeps the escapes, so keys compare equal to literals taken raw from the sources.
        return text.substr(open + 1, text.rfind('"') - open - 1);
    };
    while (std::getline(in, line)) {
        if (line.starts_with("msgid \"")) {
            key = quoted(line);
            inKey = true;
        } else if (inKey && line.starts_with("\"")) {
            key += quoted(line);
        } else if (inKey) {
            keys.insert(key);
            inKey = false;
        }
    }
    return keys;
}

TEST(EnglishCatalogue, EveryChineseTextOfTheSourcesHasAnEnglishEntry) {
    std::vector<Literal> literals;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SOURCE_FOLDER)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h" || extension == ".in")) {
            CollectLiterals(entry.path(), literals);
        }
    }
    const std::set<std::string> keys = CatalogueKeys(ENGLISH_CATALOGUE);
    bool sawProgress = false;
    for (const Literal& literal : literals) {
        EXPECT_TRUE(keys.contains(literal.text))
            << literal.where << ": \"" << literal.text << "\" has no entry in po/en.po";
        sawProgress = sawProgress || literal.text == "升级中(%02d%%)";
    }
    EXPECT_TRUE(sawProgress) << "the scan missed the upgrade's progress text";
}

}  // namespace
