#pragma once

#include <ostream>
#include <streambuf>
#include <string>

// Standard error on a terminal, where an upgrade's progress is one line
// rewritten in place: anything else written through this ends that line
// first, so that no message (a stop request's, a failure's) is written onto
// it.
class InPlaceLine : public std::streambuf {
public:
    explicit InPlaceLine(std::ostream& err) : err_(err) {}

    // Shows `text` over the line shown before it; `last` ends the line.
    void Show(const std::string& text, bool last);
    // Ends the line shown in place, if one is open: before the result line
    // goes to standard output, which is often the same terminal.
    void End();

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    std::ostream& err_;
    bool open_ = false;
};
