#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "hid/hid_access.h"

// The one writer of one open logger.
//
// On hidraw a write returns only when its USB transfer has ended, which a
// logger that holds back its acknowledgement (while it erases its flash)
// stretches to the kernel's limit of 5 s. A thread of its own does the
// writing, so that the thread that sends waits for it as the link waits for
// anything (the window keeps painting meanwhile), and no two writes ever run
// on one handle, whichever thread asks for them.
//
// A write that has not completed in WRITE_WAIT_MS is reported as not
// completed, as the link expects; the link then asks again with the same
// report. On hidraw the first write is still queued then, and a second copy
// would reach the logger twice: the writer waits for the pending one instead,
// and gives its outcome.
class ReportWriter {
public:
    // Longer than the kernel lets one write take.
    static constexpr int PENDING_WRITE_LIMIT_MS = 6000;

    // `write` sends one REPORT_SIZE report and gives the bytes written, or a
    // negative value when it failed; it may block. `release` runs on the
    // writer's thread once its last write has ended.
    explicit ReportWriter(std::function<int(const uint8_t* report)> write, std::function<void()> release = {});
    // Takes no more writes. An idle writer has run `release` when this
    // returns; a write under way is not waited for: the thread ends it, runs
    // `release` and ends by itself.
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // HidAccess::WriteReport. One sender at a time, as the link has it.
    WriteResult Write(const uint8_t* report);
    // HidAccess::WriteReportNoWait: queued behind any write under way.
    int WriteNoWait(const uint8_t* report);

    // A write submitted has not ended yet (HidAccess::WritePending).
    bool Pending() const;
    // Its writes have kept failing (HidAccess::WritesFailing); each is
    // counted when it ends, also one submitted without waiting.
    bool Failing() const;

    // Writer threads that have not yet ended, in the whole process.
    static int Running();

private:
    struct Shared;
    struct Job;
    // Queues `report` in `job`, one Write() waits for; without, in a spare
    // job of the writes nobody waits for.
    std::shared_ptr<Job> Submit(const uint8_t* report, std::shared_ptr<Job> job = nullptr);
    std::shared_ptr<Job> SenderJob();

    std::shared_ptr<Shared> shared_;
    // The last write Write() gave up waiting for, while it may still end.
    std::shared_ptr<Job> unfinished_;
    // The job of Write()'s last write that ended, for its next one.
    std::shared_ptr<Job> sendersJob_;
};
