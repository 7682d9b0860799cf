/*
 * Checks the bytes written back to a logger's text fields after a load. An untouched device name,
 * user information or trademark must go back byte for byte, zero-padded to the field's width,
 * under the code page each case sets. An edited name is converted from the typed text instead.
 * Record returns what the simulated bus received for one parameter code.
 */
#include <gtest/gtest.h>

#include "params/parameter_codes.h"
#include "platform/ansi_code_page.h"
#include "support/block_builder.h"
#include "support/dialog_rig.h"

namespace {

// One text field case: the code page in force, the edit showing the field, its place in the block
// and the parameter code it is written under.
struct TextCase {
    const char* what;
    CodePage codePage;
    int control;
    BlockField field;
    uint8_t record;
    std::string stored;  // the field's bytes in the logger
};

// A text the user did not touch goes back to the logger with the very bytes
// it came with, whatever the computer's code page makes of them.
TEST(TextBytes, AnUneditedTextIsWrittenBackAsItWasRead) {
    const TextCase cases[] = {
        {"bytes 1252 leaves unassigned", 1252, IDC_DEVICE_NAME, BLOCK_DEVICE_NAME, PARAM_DEVICE_NAME,
         "\x83\x66\x81\x5B\x83\x5E"},
        {"Shift-JIS read under 1252", 1252, IDC_USER_INFO, BLOCK_USER_INFO, PARAM_USER_INFO,
         "\x83\x56\x83\x93\x83\x4F \x81\x8D\x8F\x90\x9D"},
        {"GBK with an invalid trail byte", 936, IDC_TRADEMARK, BLOCK_TRADEMARK, PARAM_TRADEMARK,
         "\xC4\xE3\x81\x20" "A"},
        {"a full field without NUL", 1252, IDC_DEVICE_NAME, BLOCK_DEVICE_NAME, PARAM_DEVICE_NAME,
         "ABCDEFGHIJKLMNOPQRST"},
        {"Greek with a byte 1253 leaves unassigned", 1253, IDC_TRADEMARK, BLOCK_TRADEMARK, PARAM_TRADEMARK,
         "\xC1\xE2\xAA\xD2"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the rig is built so that the load and the write use the same code page.
        SetAnsiCodePage(c.codePage);
        DialogRig rig;
        BlockBuilder block;
        block.Text(c.field, c.stored);
        const int id = rig.PlugAndLoad(SimLogger(block.Bytes()));
        ASSERT_EQ(rig.Button(), u"Configure");
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        ASSERT_EQ(rig.Button(), u"配置中...");
        EXPECT_TRUE(rig.messages.Texts().empty());

        std::vector<uint8_t> expected(c.stored.begin(), c.stored.end());
        // The expected record is the stored bytes padded with zeros to the field width; the full
        // 20-byte name gets no padding.
        expected.resize(c.field.width, 0);
        EXPECT_EQ(rig.bus.Record(id, c.record), expected);
    }
    SetAnsiCodePage(CP_ACP);
}

// A text the user changed is converted as typed.
TEST(TextBytes, AnEditedTextIsConvertedAsTyped) {
    SetAnsiCodePage(1252);
    DialogRig rig;
    BlockBuilder block;
    block.Text(BLOCK_DEVICE_NAME, "\x83\x66\x81");
    const int id = rig.PlugAndLoad(SimLogger(block.Bytes()));
    // The typed text replaces the loaded bytes: under 1252, é is expected as 0xE9 and U+0081 as
    // byte 0x81.
    rig.Type(IDC_DEVICE_NAME, u"Caf\u00E9 \u0081");
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    std::vector<uint8_t> expected = {'C', 'a', 'f', 0xE9, ' ', 0x81};
    expected.resize(BLOCK_DEVICE_NAME.width, 0);
    EXPECT_EQ(rig.bus.Record(id, PARAM_DEVICE_NAME), expected);
    SetAnsiCodePage(CP_ACP);
}

}  // namespace
