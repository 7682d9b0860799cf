#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "params/parameter_records.h"

// Whether a logger keeps what it was sent: each record of a configuration, as
// its bytes went out, against the block field that reads the same setting
// back (parameter_records.h), in a block read after the configuration.

enum class RecordReadBack : uint8_t {
    Verified,       // the field shows what was sent
    Differs,        // it shows something else
    NotVerifiable,  // nothing in the block can show what was sent
};

struct RecordCheck {
    uint8_t code = 0;
    RecordReadBack result = RecordReadBack::NotVerifiable;
    // Numbers and texts: the bytes sent and the bytes read (a text up to its
    // first NUL, since what follows it means nothing).
    std::vector<uint8_t> sentBytes;
    std::vector<uint8_t> readBytes;
    // Selections and switches: the index sent, and the index the bits show.
    std::optional<unsigned> sentIndex;
    std::optional<unsigned> shownIndex;

    bool operator==(const RecordCheck&) const = default;
};

enum class ReadBackOutcome : uint8_t {
    Verified,     // every record that can be checked shows what was sent
    Differs,      // at least one shows something else
    NotVerified,  // no block was read back, or nothing in it could be checked
};

struct ReadBackReport {
    ReadBackOutcome outcome = ReadBackOutcome::NotVerified;
    // One per record, in the order sent; empty when no block was read back.
    std::vector<RecordCheck> records;

    // Codes of the records that differ, in the order sent.
    std::vector<uint8_t> DifferingCodes() const;
};

RecordCheck CheckRecordReadBack(const ParameterRecord& sent, std::span<const uint8_t> block);

ReadBackReport CompareReadBack(std::span<const ParameterRecord> sent, std::span<const uint8_t> block);
