/*
 * Tracks whether a progress line is open and ends it with a newline before other text written
 * through this buffer reaches standard error.
 */
#include "cli/in_place_line.h"

void InPlaceLine::Show(const std::string& text, bool last) {
    err_ << '\r' << text << (last ? "\n" : "") << std::flush;
    open_ = !last;
}

void InPlaceLine::End() {
    if (!open_) return;
    open_ = false;
    err_ << '\n' << std::flush;
}

int InPlaceLine::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    End();
    err_.put(static_cast<char>(c));
    // A failed underlying stream is reported as eof.
    return err_ ? c : traits_type::eof();
}

std::streamsize InPlaceLine::xsputn(const char* s, std::streamsize n) {
    End();
    err_.write(s, n);
    return err_ ? n : 0;
}

int InPlaceLine::sync() {
    err_.flush();
    return err_ ? 0 : -1;
}
