/*
 * Keeps the configuration as records packed in a fixed byte store. AppendRecord writes a record at
 * the used length and moves it on. NextQueuedRecord walks the records back with a caller's
 * position that starts at 0. ClearRecordQueue only marks the store empty. ResetRecordQueue also
 * zeroes its bytes and restores the full capacity.
 */
#include "hid/record_queue.h"

#include <algorithm>
#include <cstring>

std::array<uint8_t, CMD_QUEUE_SIZE> g_cmdQueue{};
uint16_t g_cmdQueueLength = 0;
bool g_configPending = false;
uint16_t g_cmdQueueCapacity = CMD_QUEUE_SIZE;

bool AppendRecord(uint8_t code, const uint8_t* payload, uint8_t length) {
    // The recorded size counts the header: a 3-byte payload is stored as 8, written 0x08 then
    // 0x00. At most 250 + 5 = 255.
    const uint16_t size = static_cast<uint16_t>(length + RECORD_OVERHEAD);
    // Clamped, so a capacity set above the array cannot let a record run past it.
    const uint16_t capacity = std::min(g_cmdQueueCapacity, CMD_QUEUE_SIZE);
    if (length > RECORD_MAX_PAYLOAD || g_cmdQueueLength + size > capacity) return false;
    if (length > 0 && payload == nullptr) return false;
    uint8_t* entry = g_cmdQueue.data() + g_cmdQueueLength;
    entry[0] = static_cast<uint8_t>(size & 0xFF);
    entry[1] = static_cast<uint8_t>(size >> 8);
    entry[2] = code;
    entry[3] = 0;
    entry[4] = 0;
    if (length > 0) std::memcpy(entry + RECORD_OVERHEAD, payload, length);
    g_cmdQueueLength = static_cast<uint16_t>(g_cmdQueueLength + size);
    return true;
}

void ClearRecordQueue() {
    g_cmdQueueLength = 0;
    g_configPending = false;
}

void ResetRecordQueue() {
    g_cmdQueue.fill(0);
    ClearRecordQueue();
    g_cmdQueueCapacity = CMD_QUEUE_SIZE;
}

bool NextQueuedRecord(uint16_t& position, QueuedRecord& record) {
    // A whole header must lie within the used bytes before any of it is read.
    if (position + RECORD_OVERHEAD > g_cmdQueueLength) return false;
    const uint8_t* entry = g_cmdQueue.data() + position;
    const int size = entry[0] | (entry[1] << 8);
    record.code = entry[2];
    record.payloadLength = size - RECORD_OVERHEAD;
    record.payload = entry + RECORD_OVERHEAD;
    // A corrupt entry (negative length) still advances by the overhead, so a
    // walk over the queue always ends.
    const int advance = record.payloadLength < 0 ? RECORD_OVERHEAD : size;
    // An entry whose size runs past the used bytes ends the walk, and position stays unchanged.
    if (position + advance > g_cmdQueueLength) return false;
    position = static_cast<uint16_t>(position + advance);
    return true;
}
