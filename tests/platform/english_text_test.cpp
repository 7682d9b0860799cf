#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/english_text.h"

namespace {

struct Environment {
    const char* name;
    const char* lang;
    const char* language;  // LANGUAGE, or nullptr for none
};

void PrintTo(const Environment& environment, std::ostream* out) { *out << environment.name; }

// Each case runs in a process of its own, so the environment set here is the
// one the catalogue is first read under, as at a program's start.
class EnglishTextUnder : public testing::TestWithParam<Environment> {
protected:
    void SetUp() override {
        setenv("LANG", GetParam().lang, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        if (GetParam().language) {
            setenv("LANGUAGE", GetParam().language, 1);
        } else {
            unsetenv("LANGUAGE");
        }
        std::setlocale(LC_ALL, "");
        PrepareEnglishText();
    }
};

TEST_P(EnglishTextUnder, EveryLocaleGetsTheEnglish) {
    EXPECT_EQ(EnglishText(u"%s: 数值必须在%d至%d之内!", {u"start_delay", 0, 1440}),
              u"start_delay: must be between 0 and 1440");
    EXPECT_EQ(EnglishText(u"%s: 数值必须在%0.1f至%0.1f之内!", {u"Low Temp. Alert", -40.0, 85.0}),
              u"Low Temp. Alert: must be between -40.0 and 85.0");
    EXPECT_EQ(EnglishText(u"升级中(%02d%%)", {7}), u"Upgrading the firmware: 7%");
    EXPECT_EQ(EnglishText(u"HID接收错误!"), u"HID receive error");
    EXPECT_EQ(EnglishText(u"%s: 未知的文字 %d", {u"name", 3}), u"name: 未知的文字 3");
    EXPECT_EQ(EnglishText(u"未知 100%"), u"未知 100%");
    EXPECT_EQ(EnglishText(u""), u"");
}

INSTANTIATE_TEST_SUITE_P(Locales, EnglishTextUnder,
                         testing::Values(Environment{"C", "C", nullptr},
                                         Environment{"Chinese", "zh_CN.UTF-8", nullptr},
                                         Environment{"German", "de_DE.UTF-8", nullptr},
                                         Environment{"None", "", nullptr},
                                         Environment{"LanguagesWithoutEnglish", "de_DE.UTF-8", "fr:de"}),
                         [](const testing::TestParamInfo<Environment>& each) { return std::string(each.param.name); });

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
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_MESSAGES", c.lcMessages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(UserReadsChinese(), c.chinese) << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}

}  // namespace
