#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/recorded_messages.h"

TEST(MessageBox, GoesToTheInstalledHostWithItsExactText) {
    RecordedMessages messages;
    EXPECT_EQ(AfxMessageBox(u"The version of this configuration tool is too low！\r\nV4.13"), IDOK);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], u"The version of this configuration tool is too low！\r\nV4.13");
}

// Every wait of every thread asks for the service; only the thread that
// installed the host, which shows the boxes, reaches it. Another thread
// would call into a host its owner may be destroying meanwhile.
TEST(MessageBox, OnlyTheHostsOwnThreadRunsItsService) {
    struct Serviced : RecordedMessages {
        void ServicePending() override { ++count; }
        std::atomic<int> count{0};
    } host;
    std::thread([] { ServicePendingMessageBoxes(); }).join();
    EXPECT_EQ(host.count, 0);
    ServicePendingMessageBoxes();
    EXPECT_EQ(host.count, 1);
}

TEST(MessageBox, Utf8OfChineseAndSurrogates) {
    EXPECT_EQ(ToUtf8(u"HID接收错误!"), "HID接收错误!");
    EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf8, DecodesWellFormedTextAndReplacesEveryBadByte) {
    EXPECT_EQ(FromUtf8("/usr/share/固件/wind.bin"), u"/usr/share/固件/wind.bin");
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(FromUtf8("a\xFF" "b"), u"a\uFFFDb");                 // not a lead byte
    EXPECT_EQ(FromUtf8("\xE4\xB8"), u"\uFFFD\uFFFD");              // cut short
    EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");              // overlong
    EXPECT_EQ(FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");    // a surrogate
}
