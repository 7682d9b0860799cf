// Any bytes a device may send as its parameter block: every field is read
// without leaving the buffer, every text reaches the form within what its
// edit holds (a shown PDF password is letters and digits only), and records
// applied to a block of any length stay within it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "params/device_parameter_block.h"
#include "params/parameter_records.h"
#include "params/pdf_password.h"
#include "platform/ansi_code_page.h"

namespace {

constexpr CodePage CODE_PAGES[] = {936, 950, 932, 949, 874, 1250, 1251, 1252, 1255, 1258};

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckText(std::span<const uint8_t> input, const std::string& bytes, BlockField field) {
    Require(bytes.size() <= field.width);
    Require(DecodeBlockText(input, field).size() < field.width);
}

void CheckPdfPassword(std::span<const uint8_t> input, const std::string& bytes) {
    Require(bytes.size() <= BLOCK_PDF_PASSWORD.width);
    const std::u16string shown = DecodeBlockText(input, BLOCK_PDF_PASSWORD);
    Require(shown.size() <= BLOCK_PDF_PASSWORD.width);
    for (char16_t c : shown) Require(c < 0x80 && IsPdfPasswordByte(static_cast<uint8_t>(c)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    if (size > 0) SetAnsiCodePage(CODE_PAGES[data[0] % std::size(CODE_PAGES)]);

    const DeviceParameterBlock block = DeviceParameterBlock::FromBytes(input);
    CheckText(input, block.deviceName, BLOCK_DEVICE_NAME);
    CheckText(input, block.deviceId, BLOCK_DEVICE_ID);
    CheckText(input, block.website, BLOCK_WEBSITE);
    CheckText(input, block.userInfo, BLOCK_USER_INFO);
    CheckText(input, block.trademark, BLOCK_TRADEMARK);
    CheckPdfPassword(input, block.pdfPassword);

    // The input once more as a record (code, payload) kept in a copy of itself.
    if (size > 0) {
        ParameterRecord record{data[0], std::vector<uint8_t>(data + 1, data + size)};
        std::vector<uint8_t> copy(data, data + size);
        ApplyRecordToBlock(record, copy);
    }
    return 0;
}
