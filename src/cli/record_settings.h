#pragma once

#include <cstdint>
#include <string>

#include "params/read_back.h"

// The setting a parameter record carries, by the name a profile gives it
// (the logger's device ID and the fixed records by names of their own).
std::string SettingOfRecord(uint8_t code);

// Whether the record carries a secret setting (the PDF password): what was
// sent or read of it is never shown.
bool RecordIsSecret(uint8_t code);

// What was sent and what was read of a record: "item 2" for a selection or
// a switch, the bytes in hex otherwise.
std::string SentText(const RecordCheck& check);
std::string ReadText(const RecordCheck& check);

// "name: sent X, read Y" for a record that reads back otherwise than sent.
std::string DescribeDifference(const RecordCheck& check);
