/*
 * Checks that EnglishText gives the catalogue's English for known Chinese templates with their
 * arguments formatted in, and gives back an unknown text formatted but untranslated. It also
 * checks that EnglishBeside adds English only for Chinese texts that have an entry, and that
 * UserReadsChinese follows the POSIX order of the locale variables.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "platform/english_text.h"

namespace {

// The program runs under each environment its ctest entries give it (LANG,
// LANGUAGE): the catalogue's languages are fixed as it loads, as any
// program's are. Qt sets the user's locale at start; so does this.
TEST(EnglishText, AnyLocaleGetsTheEnglishOfATemplateFormattedAndTheOriginalOfAnUnknownText) {
    // An empty name takes the locale from the environment, so each ctest entry's LANG or LANGUAGE
    // applies.
    std::setlocale(LC_ALL, "");
    EXPECT_EQ(EnglishText(u"%s: 数值必须在%d至%d之内!", {u"start_delay", 0, 1440}),
              u"start_delay: must be between 0 and 1440");
    EXPECT_EQ(EnglishText(u"%s: 数值必须在%0.1f至%0.1f之内!", {u"Low Temp. Alert", -40.0, 85.0}),
              u"Low Temp. Alert: must be between -40.0 and 85.0");
    EXPECT_EQ(EnglishText(u"升级中(%02d%%)", {7}), u"Upgrading the firmware: 7%");
    EXPECT_EQ(EnglishText(u"HID接收错误!"), u"HID receive error");
    // An unknown template still has its arguments put in.
    EXPECT_EQ(EnglishText(u"%s: 未知的文字 %d", {u"name", 3}), u"name: 未知的文字 3");
    // Here the text is given with no arguments, and it comes back with its lone % as it was.
    EXPECT_EQ(EnglishText(u"未知 100%"), u"未知 100%");
    EXPECT_EQ(EnglishText(u""), u"");
}

TEST(EnglishBeside, OnlyAChineseTextWithAnEntryGetsEnglishBesideIt) {
    EXPECT_EQ(EnglishBeside(u"命令错误!", EnglishText(u"命令错误!")),
              u"Command error: the logger refused a setting");
    EXPECT_EQ(EnglishBeside(u"未知!", EnglishText(u"未知!")), u"");
    EXPECT_EQ(EnglishBeside(u"Configure", EnglishText(u"Configure")), u"");
}

TEST(UserReadsChinese, TheMessagesLocaleDecidesInPosixOrder) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool chinese;
    };
    const Case cases[] = {
        {"", "", "zh_CN.UTF-8", true},
        {"", "zh_TW.UTF-8", "en_US.UTF-8", true},
        {"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", false},
        {"", "", "de_DE.UTF-8", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        // An empty value counts as unset: the first case falls through to LANG. A set LC_ALL
        // outranks LC_MESSAGES, which outranks LANG.
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_MESSAGES", c.lcMessages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(UserReadsChinese(), c.chinese) << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}

}  // namespace
