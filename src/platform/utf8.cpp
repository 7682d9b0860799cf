/*
 * Converts text between UTF-16 and UTF-8, and finds where UTF-8 stops being well-formed. DecodeAt
 * holds the one rule for a well-formed sequence; FromUtf8 and FirstNonUtf8Byte both walk the bytes
 * with it, moving on by the length it returns, so they accept exactly the same input. Bad input
 * never fails a call: it turns into U+FFFD one unit or one byte at a time.
 */
#include "platform/utf8.h"

namespace {

// The code point of the well-formed sequence at `i`, and its length in bytes;
// 0 when the byte there does not begin one.
size_t DecodeAt(std::string_view text, size_t i, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Trail bytes the lead promises; 0xC0 and 0xC1 are left out since they could only start
    // overlong two-byte forms, 0xF5 and above would pass U+10FFFF, and a stray continuation byte
    // (0x80 to 0xBF) gets -1.
    int trail = lead < 0x80 ? 0 : lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2
              : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
    c = trail == 0 ? lead : trail == 1 ? (lead & 0x1F) : trail == 2 ? (lead & 0x0F) : (lead & 0x07);
    // The last trail byte, at i + trail, must lie inside the text, so a sequence cut off at the
    // end fails.
    bool ok = trail >= 0 && i + static_cast<size_t>(trail) < text.size();
    for (int k = 1; ok && k <= trail; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        ok = (next & 0xC0) == 0x80;
        // Builds the value six bits at a time: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    if (ok && ((trail == 2 && c < 0x800) || (trail == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c <= 0xDFFF))) {
        ok = false;
    }
    return ok ? static_cast<size_t>(trail) + 1 : 0;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // Every UTF-16 unit yields at least one byte.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate without a low one after it, or a low one on its own.
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        const size_t length = DecodeAt(text, i, c);
        // Skips just one byte, so the next byte may start a sequence: E2 82 41 gives U+FFFD,
        // U+FFFD, "A".
        if (length == 0) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // Example: 0x1F600 less 0x10000 is 0xF600, giving D83D then DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

size_t FirstNonUtf8Byte(std::string_view text) {
    char32_t c = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = DecodeAt(text, i, c);
        // The index of the lead byte of the failing sequence, not of the bad trail byte within it.
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}
