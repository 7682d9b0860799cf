/*
 * Turns the logger's raw parameter block into DeviceParameterBlock fields, and its text fields
 * into what the form shows. FromBytes reads each field at its block_layout.h offset through
 * ReadBlockNumber or ReadBlockText and narrows the value to the member's type. Signed members are
 * read unsigned and then reinterpreted, so their two's-complement bytes carry the sign.
 * DecodeBlockText converts a text from the ANSI code page and caps its length.
 */
#include "params/device_parameter_block.h"

#include "params/block_bytes.h"
#include "params/pdf_password.h"
#include "platform/ansi_code_page.h"

std::u16string DecodeBlockText(std::span<const uint8_t> block, BlockField field) {
    // An identity text leaves one byte of its field for a terminator: a 20-byte field gives at
    // most 19 characters.
    size_t maxChars = field.width - 1u;
    if (field == BLOCK_PDF_PASSWORD) {
        // Every byte of the field is checked, including bytes after a NUL. Bytes past the end of a
        // short block count as NUL.
        for (size_t at = field.offset; at < size_t{field.offset} + field.width; ++at) {
            const uint8_t byte = at < block.size() ? block[at] : 0;
            if (byte != 0 && !IsPdfPasswordByte(byte)) return u"";
        }
        maxChars = field.width;
    }
    std::u16string text = MultiByteToWide(ReadBlockText(block, field));
    // The cap counts UTF-16 units after decoding, not source bytes.
    if (text.size() > maxChars) text.resize(maxChars);
    return text;
}

DeviceParameterBlock DeviceParameterBlock::FromBytes(std::span<const uint8_t> bytes) {
    auto u8 = [&](BlockField f) { return static_cast<uint8_t>(ReadBlockNumber(bytes, f)); };
    auto u16 = [&](BlockField f) { return static_cast<uint16_t>(ReadBlockNumber(bytes, f)); };
    auto u32 = [&](BlockField f) { return ReadBlockNumber(bytes, f); };
    auto text = [&](BlockField f) { return ReadBlockText(bytes, f); };

    DeviceParameterBlock b;
    b.minToolVersion = u16(BLOCK_MIN_TOOL_VERSION);
    b.capacityPoints = u32(BLOCK_CAPACITY_POINTS);
    // Little-endian bytes 0x38 0xFF read as 0xFF38 and become -200, which is -20.0 °C.
    b.tempRangeMin = static_cast<int16_t>(u16(BLOCK_TEMP_RANGE_MIN));
    b.tempRangeMax = static_cast<int16_t>(u16(BLOCK_TEMP_RANGE_MAX));
    b.ch3RangeMax = u32(BLOCK_CH3_RANGE_MAX);
    b.fwVersionHigh = u8(BLOCK_FW_VERSION_HIGH);
    b.fwVersionLow = u8(BLOCK_FW_VERSION_LOW);
    b.deviceVariant = u8(BLOCK_DEVICE_VARIANT);
    b.deviceType = u8(BLOCK_DEVICE_TYPE);
    b.tzHours = static_cast<int8_t>(u8(BLOCK_TZ_HOURS));
    b.tzMinutes = static_cast<int8_t>(u8(BLOCK_TZ_MINUTES));
    b.ch3Type = u8(BLOCK_CH3_TYPE);
    b.settingsWord = u32(BLOCK_SETTINGS_WORD);
    b.stateWord = u32(BLOCK_STATE_WORD);
    b.ductArea = u32(BLOCK_DUCT_AREA);
    b.startDelaySeconds = u32(BLOCK_START_DELAY_SECONDS);
    b.logIntervalSeconds = u32(BLOCK_LOG_INTERVAL_SECONDS);
    b.tempHigh = static_cast<int16_t>(u16(BLOCK_TEMP_HIGH));
    b.tempLow = static_cast<int16_t>(u16(BLOCK_TEMP_LOW));
    b.humHigh = u16(BLOCK_HUM_HIGH);
    b.humLow = u16(BLOCK_HUM_LOW);
    b.ch3High = u32(BLOCK_CH3_HIGH);
    b.ch3Low = u32(BLOCK_CH3_LOW);
    b.deviceName = text(BLOCK_DEVICE_NAME);
    b.deviceId = text(BLOCK_DEVICE_ID);
    b.website = text(BLOCK_WEBSITE);
    b.userInfo = text(BLOCK_USER_INFO);
    b.trademark = text(BLOCK_TRADEMARK);
    b.alertLedInterval = u16(BLOCK_ALERT_LED_INTERVAL);
    b.recordLedInterval = u16(BLOCK_RECORD_LED_INTERVAL);
    b.pdfPassword = text(BLOCK_PDF_PASSWORD);
    b.powerSave = u32(BLOCK_POWER_SAVE);
    return b;
}

uint16_t DeviceParameterBlock::FirmwareVersion() const {
    // High byte 0x01 and low byte 0x23 give 0x0123; the shift happens in int, so nothing is lost
    // before the cast.
    return static_cast<uint16_t>(fwVersionHigh << 8 | fwVersionLow);
}

// Hours -3 and minutes -30 give -210. The minutes carry their own sign, so they are added.
int DeviceParameterBlock::TimeZoneMinutes() const { return 60 * tzHours + tzMinutes; }
