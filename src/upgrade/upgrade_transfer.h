#pragma once

#include <atomic>
#include <cstdint>

// One image going to a logger, report by report: its blocks in order, then the
// close that names the image's size, whose answer must carry the image's sum,
// then the restart into the new firmware. The image and how far it has gone
// are g_image, g_imageSize, g_imageSent and g_imageChecksum; the transfer owns
// which report went last, and with it what the next one is and what an answer
// means. Driven by the reader thread (NextReport, Judge) once the dialog has
// started it.
class UpgradeTransfer {
public:
    // The report sent last.
    enum class Phase : uint8_t { NotStarted, Blocks, Closing, Restarting };

    struct Report {
        enum class Kind : uint8_t {
            None,     // no image armed: nothing to send
            Block,    // the block at `offset`: `sent` of `size` bytes gone with it
            Close,    // the image closed at its size
            Restart,  // the sum was confirmed: the logger restarts, the image is its own
            Again,    // nothing new: the report sent last goes again
        } kind = Kind::None;
        uint32_t offset = 0;
        uint32_t sent = 0;
        uint32_t size = 0;
    };

    enum class Verdict : uint8_t {
        Accepted,       // the answer lets the transfer go on (or was not the transfer's)
        Refused,        // the logger answered a block or the close with another command
        ChecksumWrong,  // the close was answered with a sum that is not the image's
        // Taken, but another answer may still come: the report went more
        // than once and not every copy is answered yet, or the close was
        // answered with a wrong sum after a report went twice (that answer
        // may be a late one to a block). Nothing is written until another
        // answer settles it or the link has been quiet for a while (Quiet).
        AwaitAnother,
    };

    // Arms the transfer of the image armed in g_image and g_imageSize: its sum
    // is taken and nothing of it has gone.
    void Start();
    // Nothing armed, nothing sent.
    void Stop();

    // Builds the next report in g_outReport.
    Report NextReport();
    // The report sent last was written again (no answer came in time).
    void Resent();
    // `count` answers that had come before a write were dropped unread:
    // answers to copies of the report sent last.
    void Dropped(int count);
    // Judges the logger's answer (a report as read) to the report sent last.
    // The logger is taken to answer in order, one answer to each report.
    Verdict Judge(const uint8_t* answer);
    // No answer came for a while after AwaitAnother: Accepted, or
    // ChecksumWrong when the close's wrong sum stands.
    Verdict Quiet();

    Phase phase() const { return phase_.load(std::memory_order_acquire); }

private:
    // Of the report sent last; the reader's, and reset by Start and NextReport.
    void NewReport();

    std::atomic<Phase> phase_{Phase::NotStarted};
    std::atomic<int> copies_{0};        // times the report sent last was written
    std::atomic<int> answers_{0};       // answers that came to it, dropped ones too
    std::atomic<bool> judged_{false};   // its first answer has been judged
    std::atomic<bool> resent_{false};   // a report of this image went more than once
    std::atomic<bool> wrongSum_{false}; // the close's sum was wrong, and another answer may come
};
