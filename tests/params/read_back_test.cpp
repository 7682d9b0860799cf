/*
 * Tests CompareReadBack, which compares the parameter records sent to a logger with the parameter
 * block read back from it. It reports for each record whether it verified, differs or cannot be
 * verified, and gives an overall outcome. Landed builds a block the way a logger would store the
 * configuration: a zeroed block with only the selectable-unit bit set, with every record applied
 * through ApplyRecordToBlock. The tests then change single fields or bits and check that exactly
 * the matching record differs. They also check that bytes outside any sent value do not matter,
 * and that values the block cannot represent are not verifiable without spoiling the outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "params/block_bytes.h"
#include "params/read_back.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Block = std::vector<uint8_t>;

// A full configuration of an illuminance logger, as it goes out.
std::vector<ParameterRecord> Configuration() {
    // The values are chosen to exercise each field kind: a negative low limit tests sign handling,
    // a negative time zone tests the sign of its minutes, and each text is short enough for its
    // field.
    return {
        EncodeFixedRecord(PARAM_TOOL_VERSION),
        EncodeFixedRecord(PARAM_RESERVED_27),
        EncodeToolStampRecord(7),
        EncodeFixedRecord(PARAM_RESERVED_4A),
        EncodeNumberRecord(PARAM_REPORT_LANGUAGE, 1),
        EncodeNumberRecord(PARAM_ENABLE_ALARM, 1),
        EncodeNumberRecord(PARAM_EXPORT_CSV, 0),
        EncodeNumberRecord(PARAM_TEMP_UNIT, 1),
        EncodeNumberRecord(PARAM_CH3_UNIT, 1),
        EncodeNumberRecord(PARAM_START_DELAY, 1800),
        EncodeNumberRecord(PARAM_LOG_INTERVAL, 60),
        EncodeNumberRecord(PARAM_TEMP_HIGH, 80),
        EncodeNumberRecord(PARAM_TEMP_LOW, -123),
        EncodeFixedRecord(PARAM_RESERVED_2F),
        EncodeFixedRecord(PARAM_RESERVED_31),
        EncodeNumberRecord(PARAM_HUM_HIGH, 800),
        EncodeNumberRecord(PARAM_HUM_LOW, 200),
        EncodeFixedRecord(PARAM_RESERVED_37),
        EncodeFixedRecord(PARAM_RESERVED_39),
        EncodeNumberRecord(PARAM_ILLUM_LOW, 10),
        EncodeNumberRecord(PARAM_ILLUM_HIGH, 100),
        EncodeFixedRecord(PARAM_RESERVED_68),
        EncodeFixedRecord(PARAM_RESERVED_69),
        EncodeTimeZoneRecord(-210),
        EncodeNumberRecord(PARAM_DATE_FORMAT, 2),
        EncodeFixedRecord(PARAM_POWER_SAVE),
        EncodeNumberRecord(PARAM_ALERT_LED_INTERVAL, 10),
        EncodeNumberRecord(PARAM_RECORD_LED_INTERVAL, 5),
        EncodeTextRecord(PARAM_TRADEMARK, "Datalogger"),
        EncodeTextRecord(PARAM_DEVICE_NAME, "Cold Room 3"),
        EncodeTextRecord(PARAM_WEBSITE, "www.example.com"),
        EncodeTextRecord(PARAM_USER_INFO, "Simulated logger"),
        EncodeTextRecord(PARAM_DEVICE_ID, "SIM-0001"),
        EncodeTextRecord(PARAM_PDF_PASSWORD, "Abcd1234"),
        EncodeClockRecord({25, 3, 7, 10, 20, 30}),
        EncodeFixedRecord(PARAM_END),
    };
}

// The block of a logger that took every record it was sent, from nothing
// but a unit that can be chosen and power save on.
Block Landed(const std::vector<ParameterRecord>& sent) {
    // The vector starts zero-filled, and the settings word is then set to the selectable-unit bit
    // alone, so the block can show the temperature unit.
    Block block(PARAMETER_BLOCK_SIZE);
    WriteBlockNumber(block, BLOCK_SETTINGS_WORD, SET_TEMP_UNIT_SELECTABLE);
    // Records are applied in sending order, including those the block has no place for.
    for (const ParameterRecord& record : sent) ApplyRecordToBlock(record, block);
    return block;
}

// Returns the check of the first record with this code; if there is none, the test fails and a
// default check is returned so later comparisons still run.
RecordCheck CheckOf(const ReadBackReport& report, uint8_t code) {
    for (const RecordCheck& check : report.records) {
        if (check.code == code) return check;
    }
    ADD_FAILURE() << "no check of record " << int{code};
    return {};
}

// Turns the given settings-word bits on or off and leaves all other bits as they were.
void Set(Block& block, uint32_t bits, bool on) {
    const uint32_t word = ReadBlockNumber(block, BLOCK_SETTINGS_WORD);
    WriteBlockNumber(block, BLOCK_SETTINGS_WORD, on ? word | bits : word & ~bits);
}

// Thirteen codes have nothing in the block to compare against: fixed and reserved records, the
// tool stamp, power save, the clock and the end marker. Every other record must verify, and
// report.records must follow the order of the sent records.
TEST(ReadBack, ALoggerThatTookEveryRecordVerifiesAllButThoseTheBlockCannotShow) {
    const std::vector<ParameterRecord> sent = Configuration();
    const ReadBackReport report = CompareReadBack(sent, Landed(sent));
    EXPECT_EQ(report.outcome, ReadBackOutcome::Verified);
    ASSERT_EQ(report.records.size(), sent.size());

    const std::set<uint8_t> notVerifiable = {
        PARAM_TOOL_VERSION, PARAM_RESERVED_27, PARAM_TOOL_STAMP, PARAM_RESERVED_4A, PARAM_RESERVED_2F,
        PARAM_RESERVED_31, PARAM_RESERVED_37, PARAM_RESERVED_39, PARAM_RESERVED_68, PARAM_RESERVED_69,
        PARAM_POWER_SAVE, PARAM_CLOCK, PARAM_END};
    for (size_t i = 0; i < sent.size(); ++i) {
        const RecordCheck& check = report.records[i];
        EXPECT_EQ(check.code, sent[i].code);
        EXPECT_EQ(check.result, notVerifiable.count(check.code) ? RecordReadBack::NotVerifiable
                                                                 : RecordReadBack::Verified)
            << int{check.code};
    }
}

// expected is the full check of the one record that should differ, including its sent and read
// bytes or indexes.
struct ChangeCase {
    const char* what;
    std::function<void(Block&)> change;
    RecordCheck expected;  // of the one record that differs
};

// A check for a record compared byte by byte: both byte lists are set and no indexes.
RecordCheck BytesDiffer(uint8_t code, Bytes sent, Bytes read) {
    return {code, RecordReadBack::Differs, std::move(sent), std::move(read), std::nullopt, std::nullopt};
}
// A check for a record compared as an index read from settings bits: both indexes are set and the
// byte lists are empty.
RecordCheck IndexDiffers(uint8_t code, unsigned sent, unsigned shown) {
    return {code, RecordReadBack::Differs, {}, {}, sent, shown};
}
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Worked values: 1800 goes out little-endian as 08 07 00 00, and 1860 reads back as 44 07 00 00.
// -123 goes out as 85 FF, and storing 0x0085 drops the sign. -210 minutes goes out as FD E2 (-3
// hours, -30 minutes), so storing +30 minutes reads back 1E. Texts compare up to their NUL, so a
// NUL at index 3 reads back "www", and a password with no NUL still reads back as its eight bytes.
// Setting every SET_CH3_UNIT bit reads index 15, the largest four bits can hold.
TEST(ReadBack, OneChangedFieldOfEachKindIsTheOneThatDiffers) {
    const std::vector<ChangeCase> cases = {
        {"a number", [](Block& b) { WriteBlockNumber(b, BLOCK_START_DELAY_SECONDS, 1860); },
         BytesDiffer(PARAM_START_DELAY, {0x08, 0x07, 0, 0}, {0x44, 0x07, 0, 0})},
        {"a signed number without its sign", [](Block& b) { WriteBlockNumber(b, BLOCK_TEMP_LOW, 0x0085); },
         BytesDiffer(PARAM_TEMP_LOW, {0x85, 0xFF}, {0x85, 0x00})},
        {"the time zone's minutes", [](Block& b) { WriteBlockNumber(b, BLOCK_TZ_MINUTES, 30); },
         BytesDiffer(PARAM_TIME_ZONE, {0xFD, 0xE2}, {0xFD, 0x1E})},
        {"a third-channel limit", [](Block& b) { WriteBlockNumber(b, BLOCK_CH3_HIGH, 0x01000064); },
         BytesDiffer(PARAM_ILLUM_HIGH, {100, 0, 0, 0}, {100, 0, 0, 1})},
        {"a text", [](Block& b) { b[BLOCK_DEVICE_NAME.offset + 10] = '4'; },
         BytesDiffer(PARAM_DEVICE_NAME, Text("Cold Room 3"), Text("Cold Room 4"))},
        {"a text cut short", [](Block& b) { b[BLOCK_WEBSITE.offset + 3] = 0; },
         BytesDiffer(PARAM_WEBSITE, Text("www.example.com"), Text("www"))},
        {"a password without a NUL", [](Block& b) { b[BLOCK_PDF_PASSWORD.offset + 7] = '5'; },
         BytesDiffer(PARAM_PDF_PASSWORD, Text("Abcd1234"), Text("Abcd1235"))},
        {"a switch", [](Block& b) { Set(b, SET_ALARM_ENABLED, false); }, IndexDiffers(PARAM_ENABLE_ALARM, 1, 0)},
        {"a unit index", [](Block& b) { Set(b, SET_CH3_UNIT, true); }, IndexDiffers(PARAM_CH3_UNIT, 1, 15)},
        {"the temperature unit", [](Block& b) { Set(b, SET_FAHRENHEIT, false); },
         IndexDiffers(PARAM_TEMP_UNIT, 1, 0)},
        {"the date format", [](Block& b) { Set(b, SET_DATE_FORMAT, false); }, IndexDiffers(PARAM_DATE_FORMAT, 2, 0)},
        // The date format then says nothing either: its bits show year first
        // only with Chinese reports.
        {"the report language", [](Block& b) { Set(b, SET_LANGUAGE_CHINESE, false); },
         IndexDiffers(PARAM_REPORT_LANGUAGE, 1, 0)},
    };
    const std::vector<ParameterRecord> sent = Configuration();
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Block block = Landed(sent);
        c.change(block);
        const ReadBackReport report = CompareReadBack(sent, block);
        // DifferingCodes must hold only the changed record, so a change to one field may not spill
        // into a neighbouring record.
        EXPECT_EQ(report.outcome, ReadBackOutcome::Differs);
        EXPECT_EQ(report.DifferingCodes(), Bytes{c.expected.code});
        EXPECT_EQ(CheckOf(report, c.expected.code), c.expected);
    }
}

struct SameCase {
    const char* what;
    std::function<void(Block&)> change;
};

// Bytes that carry nothing of what was sent may hold anything.
TEST(ReadBack, ChangesOutsideWhatWasSentAreNoDifference) {
    // None of these changes may produce a difference: bytes after a text's NUL, unread offsets,
    // settings bits no record sets, power save, and both date bits set.
    const std::vector<SameCase> cases = {
        {"bytes after a text's NUL", [](Block& b) { b[BLOCK_DEVICE_NAME.offset + 15] = 'x'; }},
        {"power save on", [](Block& b) { WriteBlockNumber(b, BLOCK_POWER_SAVE, 1); }},
        {"bytes nobody reads", [](Block& b) { b[13] ^= 0xFF; b[400] ^= 0xFF; }},
        {"settings bits no record sets", [](Block& b) { Set(b, 1u << 1 | 1u << 15, true); }},
        {"both date bits set", [](Block& b) { Set(b, SET_DATE_FORMAT, true); }},
    };
    const std::vector<ParameterRecord> sent = Configuration();
    for (const SameCase& c : cases) {
        SCOPED_TRACE(c.what);
        Block block = Landed(sent);
        c.change(block);
        EXPECT_EQ(CompareReadBack(sent, block).outcome, ReadBackOutcome::Verified);
    }
}

// records replace the configuration's records of the same codes, and the first replacement is the
// one expected to be not verifiable; logger alters the block after every record has been applied.
struct UnshownCase {
    const char* what;
    std::vector<ParameterRecord> records;  // in place of those of their codes; the first is not verifiable
    std::function<void(Block&)> logger;    // besides taking the records
};

// Values the block cannot show, however faithfully it was written.
TEST(ReadBack, ValuesTheBitsCannotShowAreNotVerifiable) {
    // A Celsius-only logger cannot show either temperature unit. The date bits cannot show month
    // first, and show year first only with Chinese reports. A unit index of 16 exceeds four bits,
    // and a switch value of 2 exceeds one bit. Each such record is not verifiable, and the outcome
    // stays Verified because every other record still matches.
    const auto nothing = [](Block&) {};
    const std::vector<UnshownCase> cases = {
        {"Fahrenheit on a logger in Celsius only", {EncodeNumberRecord(PARAM_TEMP_UNIT, 1)},
         [](Block& b) { Set(b, SET_TEMP_UNIT_SELECTABLE, false); }},
        {"Celsius on a logger in Celsius only", {EncodeNumberRecord(PARAM_TEMP_UNIT, 0)},
         [](Block& b) { Set(b, SET_TEMP_UNIT_SELECTABLE, false); }},
        {"month first", {EncodeNumberRecord(PARAM_DATE_FORMAT, 1)}, nothing},
        {"year first with English reports",
         {EncodeNumberRecord(PARAM_DATE_FORMAT, 2), EncodeNumberRecord(PARAM_REPORT_LANGUAGE, 0)}, nothing},
        {"a unit index beyond its four bits", {EncodeNumberRecord(PARAM_CH3_UNIT, 16)}, nothing},
        {"a switch beyond its bit", {EncodeNumberRecord(PARAM_EXPORT_CSV, 2)}, nothing},
    };
    for (const UnshownCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ParameterRecord> sent = Configuration();
        // Each record keeps its place in the list; only its content is swapped for the replacement
        // with the same code.
        for (ParameterRecord& r : sent) {
            for (const ParameterRecord& replacement : c.records) {
                if (r.code == replacement.code) r = replacement;
            }
        }
        Block block = Landed(sent);
        c.logger(block);
        const ReadBackReport report = CompareReadBack(sent, block);
        EXPECT_EQ(CheckOf(report, c.records[0].code).result, RecordReadBack::NotVerifiable);
        EXPECT_EQ(report.outcome, ReadBackOutcome::Verified);
    }
}

// When no record can be confirmed from the block, the outcome is NotVerified rather than Verified,
// both for a three-record short form and for an empty list.
TEST(ReadBack, NothingToCheckIsNotVerified) {
    const std::vector<ParameterRecord> shortForm = {EncodeFixedRecord(PARAM_TOOL_VERSION),
                                                    EncodeFixedRecord(PARAM_RESERVED_27),
                                                    EncodeFixedRecord(PARAM_END)};
    EXPECT_EQ(CompareReadBack(shortForm, Landed(shortForm)).outcome, ReadBackOutcome::NotVerified);
    EXPECT_EQ(CompareReadBack({}, Landed({})).outcome, ReadBackOutcome::NotVerified);
}

}  // namespace
