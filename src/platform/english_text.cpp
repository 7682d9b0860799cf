#include "platform/english_text.h"

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/utf8.h"

#ifndef LOGGER_LOCALE_FROM_BINDIR
#define LOGGER_LOCALE_FROM_BINDIR "../share/locale"
#define LOGGER_LOCALE_BUILD_DIR "/usr/local/share/locale"
#endif

namespace {

constexpr char TEXT_DOMAIN[] = "datalogger-config";

// The catalogues beside the installed program, wherever its prefix put it;
// a program in the build tree finds none there and reads the build tree's.
std::string LocaleFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && program.is_absolute()) {
        const std::filesystem::path beside = (program.parent_path() / LOGGER_LOCALE_FROM_BINDIR).lexically_normal();
        if (std::filesystem::exists(beside / "en" / "LC_MESSAGES" / (std::string(TEXT_DOMAIN) + ".mo"), error)) {
            return beside.string();
        }
    }
    return LOGGER_LOCALE_BUILD_DIR;
}

std::string UserMessagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

// gettext takes the languages to look in from LANGUAGE, but only while the
// messages locale is not "C": a lookup runs under C.UTF-8 (which also makes
// the catalogue's text come out as UTF-8), and LANGUAGE lists the user's own
// language, then English. A language with no catalogue of ours is passed
// over; other catalogues in the process are read in the user's language as
// before.
void ChooseLanguages() {
    const char* given = std::getenv("LANGUAGE");
    std::string languages = given && *given ? given : UserMessagesLocale();
    if (languages == "C" || languages == "POSIX" || languages.starts_with("C.")) languages.clear();
    if (languages == "en" || languages.ends_with(":en")) return;  // a program this one started
    languages = languages.empty() ? "en" : languages + ":en";
    setenv("LANGUAGE", languages.c_str(), 1);
}

struct Catalogue {
    locale_t lookup = static_cast<locale_t>(0);

    Catalogue() {
        ChooseLanguages();
        bindtextdomain(TEXT_DOMAIN, LocaleFolder().c_str());
        bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
        for (const char* name : {"C.UTF-8", "C.utf8"}) {
            lookup = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
            if (lookup) break;
        }
    }

    // Without a C.UTF-8 locale gettext would give nothing but the original.
    std::u16string Find(std::u16string_view text) const {
        // The empty key is the catalogue's header.
        if (!lookup || text.empty()) return std::u16string(text);
        const std::string key = ToUtf8(text);
        const locale_t previous = uselocale(lookup);
        const char* found = dgettext(TEXT_DOMAIN, key.c_str());
        const std::u16string english = found == key.c_str() ? std::u16string(text) : FromUtf8(found);
        uselocale(previous);
        return english;
    }
};

const Catalogue& TheCatalogue() {
    static const Catalogue catalogue;
    return catalogue;
}

// While the program has one thread: the languages go through the
// environment. A program that looks nothing up does not link this.
[[maybe_unused]] const bool g_languagesFixed = (TheCatalogue(), true);

}  // namespace

std::u16string EnglishText(std::u16string_view format, std::initializer_list<FormatArg> args) {
    return FormatText(TheCatalogue().Find(format), args);
}

std::u16string EnglishText(std::u16string_view text) { return TheCatalogue().Find(text); }

std::u16string EnglishBeside(std::u16string_view shown, std::u16string english) {
    if (!HoldsChinese(shown) || english == shown) return {};
    return english;
}

bool HoldsChinese(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c >= 0x4E00 && c <= 0x9FFF) return true;
    }
    return false;
}

bool UserReadsChinese() { return UserMessagesLocale().starts_with("zh"); }
