#include "params/read_back.h"

#include <algorithm>
#include <bit>

#include "params/block_bytes.h"
#include "params/device_parameter_block.h"

namespace {

// How the block shows a record's payload.
enum class Shows : uint8_t {
    Nothing,     // it cannot
    Bytes,       // the field holds the payload byte for byte
    Text,        // the field holds the text up to its first NUL
    Index,       // settingsBits hold the payload byte: a selection's index or a switch
    TempUnit,    // as Index, on a logger whose unit can be chosen at all
    DateFormat,  // the list item the date bits and the language bit stand for
};

struct Exception {
    uint8_t code;
    Shows shows;
};

// Where the read-back column alone would promise more than the block keeps.
constexpr Exception EXCEPTIONS[] = {
    // Sent as "off" whatever the form holds: not the user's setting, and the
    // form never shows it. A logger that keeps its own would be reported as a
    // failed write that nobody can mend.
    {PARAM_POWER_SAVE, Shows::Nothing},
    // SET_FAHRENHEIT means nothing on a logger that reports in Celsius only.
    {PARAM_TEMP_UNIT, Shows::TempUnit},
    // Two bits read with the language bit name one of two items of three.
    {PARAM_DATE_FORMAT, Shows::DateFormat},
};

Shows HowShown(const ParameterRecordType& type) {
    for (const Exception& e : EXCEPTIONS) {
        if (e.code == type.code) return e.shows;
    }
    if (type.blockField) return type.kind == PayloadKind::Text ? Shows::Text : Shows::Bytes;
    if (type.settingsBits != 0) return Shows::Index;
    return Shows::Nothing;
}

std::vector<uint8_t> FieldBytes(std::span<const uint8_t> block, BlockField field, size_t count) {
    std::vector<uint8_t> bytes(std::min<size_t>(count, field.width));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const size_t at = size_t{field.offset} + i;
        bytes[i] = at < block.size() ? block[at] : 0;
    }
    return bytes;
}

std::vector<uint8_t> TextBytes(std::span<const uint8_t> bytes) {
    return {bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0})};
}

RecordCheck Compared(RecordCheck check, std::vector<uint8_t> sent, std::vector<uint8_t> read) {
    check.result = sent == read ? RecordReadBack::Verified : RecordReadBack::Differs;
    check.sentBytes = std::move(sent);
    check.readBytes = std::move(read);
    return check;
}

RecordCheck ComparedIndex(RecordCheck check, unsigned sent, unsigned shown) {
    check.result = sent == shown ? RecordReadBack::Verified : RecordReadBack::Differs;
    check.sentIndex = sent;
    check.shownIndex = shown;
    return check;
}

}  // namespace

RecordCheck CheckRecordReadBack(const ParameterRecord& sent, std::span<const uint8_t> block) {
    RecordCheck check;
    check.code = sent.code;
    const ParameterRecordType* type = FindParameterRecordType(sent.code);
    if (type == nullptr || sent.payload.empty()) return check;
    const DeviceParameterBlock read = DeviceParameterBlock::FromBytes(block);
    const unsigned index = sent.payload[0];

    switch (HowShown(*type)) {
    case Shows::Nothing: return check;
    case Shows::Bytes:
        return Compared(check, sent.payload, FieldBytes(block, *type->blockField, sent.payload.size()));
    case Shows::Text:
        return Compared(check, TextBytes(sent.payload),
                        TextBytes(FieldBytes(block, *type->blockField, type->blockField->width)));
    case Shows::TempUnit:
        if (!read.TempUnitSelectable()) return check;
        [[fallthrough]];
    case Shows::Index: {
        const int shift = std::countr_zero(type->settingsBits);
        if (index > type->settingsBits >> shift) return check;  // more than the bits hold
        return ComparedIndex(check, index, (read.settingsWord & type->settingsBits) >> shift);
    }
    case Shows::DateFormat: {
        // Loading never shows month first, and year first only with Chinese
        // reports: any other choice leaves the bits unable to say it.
        const bool showable = index == 0 || (index == 2 && read.LanguageChinese());
        if (!showable) return check;
        return ComparedIndex(check, index, static_cast<unsigned>(read.DateFormatItem()));
    }
    }
    return check;
}

ReadBackReport CompareReadBack(std::span<const ParameterRecord> sent, std::span<const uint8_t> block) {
    ReadBackReport report;
    bool anyVerified = false;
    bool anyDiffers = false;
    for (const ParameterRecord& record : sent) {
        report.records.push_back(CheckRecordReadBack(record, block));
        anyVerified = anyVerified || report.records.back().result == RecordReadBack::Verified;
        anyDiffers = anyDiffers || report.records.back().result == RecordReadBack::Differs;
    }
    report.outcome = anyDiffers    ? ReadBackOutcome::Differs
                     : anyVerified ? ReadBackOutcome::Verified
                                   : ReadBackOutcome::NotVerified;
    return report;
}

std::vector<uint8_t> ReadBackReport::DifferingCodes() const {
    std::vector<uint8_t> codes;
    for (const RecordCheck& check : records) {
        if (check.result == RecordReadBack::Differs) codes.push_back(check.code);
    }
    return codes;
}
