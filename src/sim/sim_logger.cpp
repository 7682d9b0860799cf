/*
 * A simulated logger that answers the HID protocol. Receive records each report written to it,
 * lets its faults decide whether it goes away, restarts, stays silent or answers, and builds any
 * answer with MakeReport from the parameter block, the image being received or a status byte.
 * Records written in chunks collect in records_ and, once complete, change the block, so a later
 * block read shows them. Image chunks build image_, and the closing empty chunk is answered with
 * their checksum. An image confirmed that way sets the firmware version when Restart runs on the
 * firmware close.
 */
#include "sim/sim_logger.h"

#include <algorithm>
#include <cstring>

#include "hid/hid_protocol.h"
#include "params/block_bytes.h"
#include "params/parameter_records.h"
#include "upgrade/image_format.h"

// A counter below zero is a fault that never runs out, zero means none is left, and a positive
// count is spent one per call: 2 gives true, true, then false.
bool TakeFault(int& counter) {
    if (counter < 0) return true;
    if (counter == 0) return false;
    --counter;
    return true;
}

// Payloads longer than MAX_CHUNK are cut to it. The PL byte is PL_MIN plus the length, and the
// offset goes out little-endian in three bytes, so bits above the 24th are lost: 0x012345 becomes
// 0x45, 0x23, 0x01.
Report MakeReport(uint8_t code, const std::vector<uint8_t>& payload, uint32_t offset) {
    Report report{};
    const size_t length = std::min(payload.size(), MAX_CHUNK);
    report[0] = REPORT_ID;
    report[REPORT_CODE] = code;
    report[REPORT_PL] = static_cast<uint8_t>(PL_MIN + length);
    report[REPORT_OFFSET] = static_cast<uint8_t>(offset);
    report[REPORT_OFFSET + 1] = static_cast<uint8_t>(offset >> 8);
    report[REPORT_OFFSET + 2] = static_cast<uint8_t>(offset >> 16);
    std::copy_n(payload.begin(), length, report.begin() + REPORT_PAYLOAD);
    return report;
}

SimLogger::SimLogger(std::vector<uint8_t> block) : block_(std::move(block)) {}

std::vector<uint8_t> SimLogger::DefaultBlock() {
    std::vector<uint8_t> block(PARAMETER_BLOCK_SIZE);
    // Bytes nobody reads carry a pattern, so that a misplaced read shows.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
    const auto number = [&](BlockField field, int64_t value) {
        WriteBlockNumber(block, field, static_cast<uint32_t>(value));
    };
    // The field is zeroed first, so a shorter value is padded with zeros and a longer one is cut
    // to the field's width.
    const auto text = [&](BlockField field, std::string_view value) {
        std::fill_n(block.begin() + field.offset, field.width, 0);
        std::copy_n(value.begin(), std::min<size_t>(value.size(), field.width), block.begin() + field.offset);
    };
    number(BLOCK_MIN_TOOL_VERSION, 0x0412);
    number(BLOCK_CAPACITY_POINTS, 32000);
    number(BLOCK_TEMP_RANGE_MIN, -400);  // -40.0 °C
    number(BLOCK_TEMP_RANGE_MAX, 850);   // 85.0 °C
    number(BLOCK_CH3_RANGE_MAX, 2000000);  // 200000.0 lux
    number(BLOCK_FW_VERSION_HIGH, 0x50);   // firmware 0x5016
    number(BLOCK_FW_VERSION_LOW, 0x16);
    number(BLOCK_DEVICE_VARIANT, 7);
    number(BLOCK_DEVICE_TYPE, DEVICE_TYPE_LOGGER);
    number(BLOCK_TZ_HOURS, 8);
    number(BLOCK_TZ_MINUTES, 0);
    number(BLOCK_CH3_TYPE, 0);  // illuminance
    number(BLOCK_SETTINGS_WORD, SET_TEMP_UNIT_SELECTABLE | SET_EXPORT_CSV);
    number(BLOCK_STATE_WORD, 0);
    number(BLOCK_DUCT_AREA, 0);
    number(BLOCK_START_DELAY_SECONDS, 1800);
    number(BLOCK_LOG_INTERVAL_SECONDS, 60);
    number(BLOCK_TEMP_HIGH, 80);
    number(BLOCK_TEMP_LOW, 20);
    number(BLOCK_HUM_HIGH, 800);
    number(BLOCK_HUM_LOW, 200);
    number(BLOCK_CH3_HIGH, 100);
    number(BLOCK_CH3_LOW, 10);
    text(BLOCK_DEVICE_NAME, "Cold Room 3");
    text(BLOCK_DEVICE_ID, "SIM-0001");
    text(BLOCK_WEBSITE, "www.example.com");
    text(BLOCK_USER_INFO, "Simulated logger");
    text(BLOCK_TRADEMARK, "Datalogger");
    number(BLOCK_ALERT_LED_INTERVAL, 10);
    number(BLOCK_RECORD_LED_INTERVAL, 10);
    text(BLOCK_PDF_PASSWORD, "");
    number(BLOCK_POWER_SAVE, POWER_SAVE_OFF);
    return block;
}

SimLogger::Reaction SimLogger::Receive(const Report& report) {
    received_.push_back(report);
    Reaction reaction;
    // The count includes this report, which is still kept in received_ but gets no answer. A value
    // of zero or below turns the fault off.
    if (faults.goAwayAtReport > 0 && received_.size() == static_cast<size_t>(faults.goAwayAtReport)) {
        reaction.goAway = true;
        return reaction;
    }

    const uint8_t code = report[REPORT_CODE];
    const uint8_t pl = report[REPORT_PL];
    const uint32_t offset = report[REPORT_OFFSET] | (report[REPORT_OFFSET + 1] << 8) |
                            (report[REPORT_OFFSET + 2] << 16);
    // The firmware close is checked before the silence and status faults, so neither can keep the
    // logger from restarting.
    if (code == CMD_FIRMWARE_CLOSE) {
        Restart();
        reaction.restart = true;
        return reaction;
    }
    if (code == CMD_CONFIG_CLOSE && faults.goAwayAtClose) {
        reaction.goAway = true;
        return reaction;
    }
    // Closing codes are never answered. configClosed_ stays set once a config close has come, and
    // silentAfterClose relies on it.
    if (IsClosingCode(code)) {
        configClosed_ = configClosed_ || code == CMD_CONFIG_CLOSE;
        return reaction;
    }
    if (faults.silentAfterClose && configClosed_) return reaction;
    // Until received_ reaches silentFromReport, the && stops TakeFault from running, so
    // silentAnswers is not spent on earlier reports.
    if (received_.size() >= static_cast<size_t>(faults.silentFromReport) &&
        TakeFault(faults.silentAnswers)) {
        return reaction;
    }

    Report answer;
    // A status fault replaces every other answer. A record chunk that meets it is not stored
    // either.
    if (received_.size() >= static_cast<size_t>(faults.statusFromReport) && TakeFault(faults.statusAnswers)) {
        answer = MakeReport(REPLY_STATUS, {faults.statusCode});
    } else if (code == CMD_READ_PARAMETERS) {
        answer = BlockAnswer(offset);
    } else if (code == CMD_FIRMWARE) {
        answer = ImageAnswer(report, offset);
    } else {
        // A chunk with an illegal PL is not stored but still gets a status of 0. PARAM_END is
        // answered with endStatus.
        if (IsLegalPL(pl)) StoreRecordChunk(code, offset, report.data() + REPORT_PAYLOAD, pl - PL_MIN);
        answer = MakeReport(REPLY_STATUS, {code == PARAM_END ? faults.endStatus : uint8_t{0}});
    }
    // This runs after the answer is chosen, so it can spoil the PL of a status answer too.
    if (TakeFault(faults.illegalFrames)) answer[REPORT_PL] = faults.illegalPL;
    reaction.answer = answer;
    return reaction;
}

Report SimLogger::BlockAnswer(uint32_t offset) {
    if (TakeFault(faults.emptyBlockAnswers) || offset >= block_.size()) {
        return MakeReport(CMD_READ_PARAMETERS, {}, offset);
    }
    // For a 512-byte block, offset 500 and a readChunk of 32, this sends the last 12 bytes.
    const size_t length = std::min<size_t>({faults.readChunk, MAX_CHUNK, block_.size() - offset});
    return MakeReport(CMD_READ_PARAMETERS,
                      std::vector<uint8_t>(block_.begin() + offset, block_.begin() + offset + length),
                      offset);
}

void SimLogger::StoreRecordChunk(uint8_t code, uint32_t offset, const uint8_t* bytes, size_t length) {
    std::vector<uint8_t>& record = records_[code];
    // Beyond offset 0, chunks may arrive in any order. resize fills any gap with zeros.
    if (offset == 0) record.clear();  // a new record of this code begins
    if (record.size() < offset + length) record.resize(offset + length);
    if (length > 0) std::memcpy(record.data() + offset, bytes, length);
    // A record whose last chunk has arrived changes the block, as the
    // logger keeps it; a second read of the block shows it.
    const ParameterRecordType* type = FindParameterRecordType(code);
    // A record is applied only when this chunk ends exactly at the type's payload length and the
    // record has exactly that size. A record whose code is ignoredRecord is kept but never changes
    // the block.
    if (type && type->payloadLength > 0 && offset + length == type->payloadLength &&
        record.size() == type->payloadLength && code != faults.ignoredRecord) {
        ApplyRecordToBlock(ParameterRecord{code, record}, block_);
    }
}

// Image blocks are kept at their offsets; the close (no payload) is answered
// with the sum of what arrived, as the tool computes it.
Report SimLogger::ImageAnswer(const Report& report, uint32_t offset) {
    // imageReports_ counts firmware reports from 0 since the last restart. The report whose index
    // equals refuseImageReport gets a status and is not stored.
    if (imageReports_++ == faults.refuseImageReport) return MakeReport(REPLY_STATUS, {faults.statusCode});
    const uint8_t pl = report[REPORT_PL];
    // An illegal PL is answered with an empty firmware report, and nothing is stored.
    if (!IsLegalPL(pl)) return MakeReport(CMD_FIRMWARE);
    const size_t length = pl - PL_MIN;
    if (length > 0) {
        if (image_.size() < offset + length) image_.resize(offset + length);
        std::memcpy(image_.data() + offset, report.data() + REPORT_PAYLOAD, length);
        // Any new chunk undoes an earlier confirmation, so only a sum sent after the last chunk
        // can confirm the image.
        imageConfirmed_ = false;
        return MakeReport(CMD_FIRMWARE, {}, offset);
    }
    std::vector<uint8_t> words = image_;
    // The copy is padded with zeros to whole 32-bit words, so 10 bytes become 12. image_ itself
    // keeps its length.
    words.resize((words.size() + 3) / 4 * 4);
    const uint32_t sum = ImageChecksum(words.data(), static_cast<uint32_t>(words.size())) +
                         (faults.wrongImageSum ? 1 : 0);
    imageConfirmed_ = !faults.wrongImageSum;
    return MakeReport(CMD_FIRMWARE,
                      {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                       static_cast<uint8_t>(sum >> 16), static_cast<uint8_t>(sum >> 24)},
                      offset);
}

// A confirmed image replaces the firmware: the logger comes back with the
// image's version. Otherwise it comes back as it was.
void SimLogger::Restart() {
    // The version takes two bytes at IMAGE_VERSION_OFFSET. Whatever happens, image_ is kept, while
    // the confirmation and the report count start over.
    if (imageConfirmed_ && !faults.keepsOldFirmware && image_.size() >= IMAGE_VERSION_OFFSET + 2) {
        const uint16_t version = ImageVersion(image_.data());
        WriteBlockNumber(block_, BLOCK_FW_VERSION_HIGH, version >> 8);
        WriteBlockNumber(block_, BLOCK_FW_VERSION_LOW, version & 0xFF);
    }
    imageConfirmed_ = false;
    imageReports_ = 0;
}

// A code never written gives nullopt. Otherwise the caller gets its own copy of the bytes.
std::optional<std::vector<uint8_t>> SimLogger::Record(uint8_t code) const {
    auto it = records_.find(code);
    if (it == records_.end()) return std::nullopt;
    return it->second;
}
