/*
 * Feeds byte blocks to DeviceParameterBlock::FromBytes and checks what it reads back. It covers
 * little-endian numbers at fixed offsets with their width and sign, NUL-ended texts of fixed
 * width, flags from the settings and state words, and values derived from several fields. It also
 * covers blocks shorter than PARAMETER_BLOCK_SIZE and texts decoded through the ANSI code page.
 * Filler bytes around each field make a read at the wrong offset, or of too many bytes, change the
 * result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "params/device_parameter_block.h"
#include "platform/ansi_code_page.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A full block of a filler byte with `field` bytes put at `offset`, so a field
// read too wide or at the wrong place picks up filler.
Bytes BlockWith(size_t offset, const Bytes& field, uint8_t filler = 0xAA) {
    Bytes block(PARAMETER_BLOCK_SIZE, filler);
    std::copy(field.begin(), field.end(), block.begin() + offset);
    return block;
}

// get is a plain function pointer, so each case's lambda must capture nothing.
struct NumberCase {
    const char* field;
    size_t offset;
    Bytes bytes;
    int64_t expected;
    int64_t (*get)(const DeviceParameterBlock&);
};

// Widens every field to int64_t, so signed and unsigned members compare against one type. The
// bytes 0x70,0xFE read as signed 16-bit are 0xFE70, which is -400, while two 0xFF bytes give -1
// for tempHigh but 0xFFFF for humLow.
#define GET(member) [](const DeviceParameterBlock& b) -> int64_t { return b.member; }

TEST(DeviceParameterBlock, ReadsEveryNumberAtItsOffsetWidthAndSign) {
    const NumberCase cases[] = {
        {"minToolVersion", 0, {0x12, 0x04}, 0x0412, GET(minToolVersion)},
        {"capacityPoints", 2, {0x01, 0x02, 0x83}, 0x830201, GET(capacityPoints)},
        {"tempRangeMin", 5, {0x70, 0xFE}, -400, GET(tempRangeMin)},
        {"tempRangeMax", 7, {0x52, 0x03}, 850, GET(tempRangeMax)},
        {"ch3RangeMax", 9, {0x01, 0x02, 0x03, 0x84}, 0x84030201, GET(ch3RangeMax)},
        {"fwVersionHigh", 16, {0x50}, 0x50, GET(fwVersionHigh)},
        {"fwVersionLow", 20, {0x16}, 0x16, GET(fwVersionLow)},
        {"deviceVariant", 21, {0x07}, 7, GET(deviceVariant)},
        {"deviceType", 22, {0x92}, 0x92, GET(deviceType)},
        {"tzHours", 23, {0xFD}, -3, GET(tzHours)},
        {"tzMinutes", 24, {0xE2}, -30, GET(tzMinutes)},
        {"ch3Type", 30, {0x02}, 2, GET(ch3Type)},
        {"settingsWord", 31, {0x01, 0x02, 0x03, 0x84}, 0x84030201, GET(settingsWord)},
        {"stateWord", 35, {0x04, 0x00, 0x00, 0x80}, 0x80000004, GET(stateWord)},
        {"ductArea", 39, {0x32, 0x00, 0x00, 0x00}, 50, GET(ductArea)},
        {"startDelaySeconds", 58, {0x77, 0x00, 0x00, 0x00}, 119, GET(startDelaySeconds)},
        {"logIntervalSeconds", 62, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, GET(logIntervalSeconds)},
        {"tempHigh", 66, {0xFF, 0xFF}, -1, GET(tempHigh)},  // -0.1 °C
        {"tempLow", 68, {0x14, 0x00}, 20, GET(tempLow)},
        {"humHigh", 78, {0xE8, 0x03}, 1000, GET(humHigh)},  // 100.0 %RH
        {"humLow", 80, {0xFF, 0xFF}, 0xFFFF, GET(humLow)},
        {"ch3High", 90, {0xC4, 0x09, 0x00, 0x00}, 2500, GET(ch3High)},
        {"ch3Low", 94, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, GET(ch3Low)},
        {"alertLedInterval", 318, {0x05, 0x01}, 0x0105, GET(alertLedInterval)},
        {"recordLedInterval", 320, {0x0A, 0x02}, 0x020A, GET(recordLedInterval)},
        {"powerSave", 354, {0x01, 0x00, 0x00, 0x00}, 1, GET(powerSave)},
    };
    for (const NumberCase& c : cases) {
        Bytes block = BlockWith(c.offset, c.bytes);
        EXPECT_EQ(c.get(DeviceParameterBlock::FromBytes(block)), c.expected) << c.field;
    }
}

struct TextCase {
    const char* field;
    BlockField layout;
    std::string (*get)(const DeviceParameterBlock&);
};

#define TEXT(member) [](const DeviceParameterBlock& b) { return b.member; }

// Each layout is an offset and then a width; the fields run from 108 to 318 with no gap, and the
// password sits apart at 330.
const TextCase TEXT_FIELDS[] = {
    {"deviceName", {108, 20}, TEXT(deviceName)}, {"deviceId", {128, 20}, TEXT(deviceId)},
    {"website", {148, 50}, TEXT(website)},       {"userInfo", {198, 100}, TEXT(userInfo)},
    {"trademark", {298, 20}, TEXT(trademark)},   {"pdfPassword", {330, 8}, TEXT(pdfPassword)},
};

TEST(DeviceParameterBlock, TextEndsAtItsFirstNul) {
    for (const TextCase& c : TEXT_FIELDS) {
        // The NUL is the third byte and 'c','d' follow it inside the field, so only stopping at
        // the NUL gives "ab".
        Bytes block = BlockWith(c.layout.offset, {'a', 'b', 0x00, 'c', 'd'});
        EXPECT_EQ(c.get(DeviceParameterBlock::FromBytes(block)), "ab") << c.field;
    }
}

TEST(DeviceParameterBlock, FullTextFieldHasNoNulAndIsTheWholeField) {
    for (const TextCase& c : TEXT_FIELDS) {
        std::string full;
        // Letters A to Z repeat up to the field's width and filler 'z' follows, so reading past
        // the width would add a 'z' and reading short would drop letters.
        for (int i = 0; i < c.layout.width; ++i) full += static_cast<char>('A' + i % 26);
        Bytes block = BlockWith(c.layout.offset, Bytes(full.begin(), full.end()), 'z');
        EXPECT_EQ(c.get(DeviceParameterBlock::FromBytes(block)), full) << c.field;
    }
}

struct BitsCase {
    uint32_t settingsWord;
    uint32_t stateWord;
    bool tempUnitSelectable, alarmEnabled, exportCsv, fahrenheit;
    unsigned ch3UnitIndex;
    bool chinese;
    unsigned dateFormatBits;
    bool keepForm;
};

TEST(DeviceParameterBlock, SettingsAndStateBitsByName) {
    // Each case sets one used bit or bit group: bit 0, 0x10, 0x20, 0x80, bits 8 to 11 as a number
    // (0x500 gives 5), 0x1000, bits 13 and 14 as DateFormatBits 1 and 2, and bit 2 of the state
    // word for KeepForm.
    const BitsCase cases[] = {
        {0x00000001, 0, true, false, false, false, 0, false, 0, false},
        {0x00000010, 0, false, true, false, false, 0, false, 0, false},
        {0x00000020, 0, false, false, true, false, 0, false, 0, false},
        {0x00000080, 0, false, false, false, true, 0, false, 0, false},
        {0x00000500, 0, false, false, false, false, 5, false, 0, false},
        {0x00000F00, 0, false, false, false, false, 15, false, 0, false},
        {0x00001000, 0, false, false, false, false, 0, true, 0, false},
        {0x00002000, 0, false, false, false, false, 0, false, 1, false},
        {0x00004000, 0, false, false, false, false, 0, false, 2, false},
        {0x00000000, 0x00000004, false, false, false, false, 0, false, 0, true},
        // Bits the tool does not use change nothing.
        {0xFFFF804E, 0xFFFFFFFB, false, false, false, false, 0, false, 0, false},
    };
    // The last case is the complement of the used bits: 0xFFFF804E is the complement of 0x7FB1,
    // and 0xFFFFFFFB clears only bit 2 of the state word.
    for (const BitsCase& c : cases) {
        DeviceParameterBlock b;
        b.settingsWord = c.settingsWord;
        b.stateWord = c.stateWord;
        SCOPED_TRACE(testing::Message() << std::hex << c.settingsWord << " " << c.stateWord);
        EXPECT_EQ(b.TempUnitSelectable(), c.tempUnitSelectable);
        EXPECT_EQ(b.AlarmEnabled(), c.alarmEnabled);
        EXPECT_EQ(b.ExportCsv(), c.exportCsv);
        EXPECT_EQ(b.Fahrenheit(), c.fahrenheit);
        EXPECT_EQ(b.Ch3UnitIndex(), c.ch3UnitIndex);
        EXPECT_EQ(b.LanguageChinese(), c.chinese);
        EXPECT_EQ(b.DateFormatBits(), c.dateFormatBits);
        EXPECT_EQ(b.KeepForm(), c.keepForm);
    }
}

TEST(DeviceParameterBlock, DerivedValues) {
    Bytes block(PARAMETER_BLOCK_SIZE, 0);
    block[16] = 0x50;
    block[20] = 0x16;
    block[23] = 0xFD;  // UTC-03:30
    block[24] = 0xE2;
    std::memset(&block[354], 0xFF, 4);
    DeviceParameterBlock b = DeviceParameterBlock::FromBytes(block);
    // The high byte goes above the low one, so 0x50 and 0x16 give 0x5016, and the time zone is
    // hours times 60 plus minutes, -3 × 60 − 30 = -210.
    EXPECT_EQ(b.FirmwareVersion(), 0x5016);
    EXPECT_EQ(b.TimeZoneMinutes(), -210);
    // Power saving reads as on when the field is zero and off when it is 0xFFFFFFFF.
    EXPECT_FALSE(b.PowerSaveOn());
    b.powerSave = 0;
    EXPECT_TRUE(b.PowerSaveOn());
}

TEST(DeviceParameterBlock, ShortBlockReadsMissingBytesAsZero) {
    Bytes full = BlockWith(0, {}, 0x11);
    // Ends inside startDelaySeconds (58..61) and long before every text.
    Bytes shortBlock(full.begin(), full.begin() + 60);
    // 60 bytes hold only bytes 58 and 59 of startDelaySeconds, so it reads 0x00001111, with the
    // two missing high bytes as zero.
    DeviceParameterBlock b = DeviceParameterBlock::FromBytes(shortBlock);
    EXPECT_EQ(b.minToolVersion, 0x1111);
    EXPECT_EQ(b.startDelaySeconds, 0x1111u);
    EXPECT_EQ(b.logIntervalSeconds, 0u);
    EXPECT_EQ(b.powerSave, 0u);
    EXPECT_EQ(b.deviceName, "");

    // Ends inside the device name: the text stops there.
    Bytes cutText(full.begin(), full.begin() + 112);
    // 112 bytes leave four bytes of the 20-byte name at 108, all 0x11 with no NUL, so the name is
    // just those four.
    EXPECT_EQ(DeviceParameterBlock::FromBytes(cutText).deviceName, "\x11\x11\x11\x11");

    DeviceParameterBlock empty = DeviceParameterBlock::FromBytes({});
    EXPECT_EQ(empty.minToolVersion, 0);
    EXPECT_EQ(empty.settingsWord, 0u);
    EXPECT_EQ(empty.pdfPassword, "");
}

TEST(DeviceParameterBlock, TextsDecodeThroughTheAnsiCodePageAsTheirEditsHoldThem) {
    SetAnsiCodePage(936);
    EXPECT_EQ(DecodeBlockText(BlockWith(108, {0xD6, 0xD0, 0xCE, 0xC4, 0x00}), BLOCK_DEVICE_NAME), u"中文");

    // A block of 0xFF: every byte undefined in the code page, no NUL anywhere.
    const Bytes junk(PARAMETER_BLOCK_SIZE, 0xFF);
    // On the all-0xFF block the test expects 99 question marks for the user info field and an
    // empty string for the password.
    EXPECT_EQ(DecodeBlockText(junk, BLOCK_USER_INFO), std::u16string(99, u'?'));
    EXPECT_EQ(DecodeBlockText(junk, BLOCK_PDF_PASSWORD), u"");
    EXPECT_EQ(DeviceParameterBlock::FromBytes(junk).tempHigh, -1);
    EXPECT_EQ(DeviceParameterBlock::FromBytes(junk).humHigh, 0xFFFF);
    // The checks above are EXPECT, not ASSERT, so this reset to CP_ACP runs even after a failure,
    // and code page 936 does not stay set.
    SetAnsiCodePage(CP_ACP);
}

}  // namespace
