#include <gtest/gtest.h>

#include <fstream>

#include "hid/permission_hint.h"
#include "platform/utf8.h"

namespace {

// The message gives the rule the project installs, in a command that needs
// none of its files.
TEST(PermissionHint, TheNotPermittedMessageCarriesTheInstalledRule) {
    std::ifstream file(RULES_FILE);
    std::string rule;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#') rule = line;
    }
    ASSERT_FALSE(rule.empty());
    const std::u16string message = NotPermittedMessage("/dev/hidraw7");
    EXPECT_NE(message.find(u"/dev/hidraw7"), std::u16string::npos);
    EXPECT_NE(message.find(u"echo '" + FromUtf8(rule) + u"' | sudo tee /etc/udev/rules.d/70-datalogger-config.rules"),
              std::u16string::npos);
}

}  // namespace
