#pragma once

#include <cstddef>
#include <cstdint>

// A fuzzer's input, read from the front one byte at a time. Once it is used
// up every byte reads 0, which each reader takes for its plainest choice, so
// that any input, however short, plays out to the end.
class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
