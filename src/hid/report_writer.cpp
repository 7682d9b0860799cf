#include "hid/report_writer.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "hid/write_failures.h"
#include "platform/waits.h"

namespace {
std::atomic<int> g_runningWriters{0};
// Enough for the writes the upgrade queues behind one under way.
constexpr size_t MAX_SPARE_JOBS = 4;
}  // namespace

struct ReportWriter::Job {
    std::array<uint8_t, REPORT_SIZE> report{};
    std::atomic<bool> done{false};
    int result = -1;         // set before done
    bool waitedFor = false;  // Write() takes its outcome; nobody does of one written without waiting
};

struct ReportWriter::Shared {
    std::function<int(const uint8_t*)> write;
    std::function<void()> release;
    std::mutex mutex;
    // Oldest first; a vector, since it seldom holds more than one, and keeps
    // its room from one write to the next.
    std::vector<std::shared_ptr<Job>> queue;
    // Jobs written without waiting, once ended, for the next such writes.
    std::vector<std::shared_ptr<Job>> spare;
    std::atomic<int> queued{0};
    std::atomic<bool> closing{false};
    bool writing = false;  // under mutex
    WriteFailureRun failures;
    std::atomic<bool> ended{false};
};

ReportWriter::ReportWriter(std::function<int(const uint8_t*)> write, std::function<void()> release)
    : shared_(std::make_shared<Shared>()) {
    shared_->write = std::move(write);
    shared_->release = std::move(release);
    g_runningWriters.fetch_add(1);
    StartWaitingThread([shared = shared_] {
        for (;;) {
            // Every change this waits for is notified: no recheck while idle.
            WaitUntil([&] { return shared->queued.load() > 0 || shared->closing.load(); }, MonotonicTime::max(), {},
                      std::chrono::hours(1));
            std::shared_ptr<Job> job;
            {
                std::lock_guard lock(shared->mutex);
                // A handle being closed takes nothing more: reports still
                // queued then are for a logger nobody talks to any more.
                if (!shared->closing.load() && !shared->queue.empty()) {
                    job = std::move(shared->queue.front());
                    shared->queue.erase(shared->queue.begin());
                    shared->queued.fetch_sub(1);
                }
                shared->writing = job != nullptr;
            }
            if (!job) break;
            job->result = shared->write(job->report.data());
            shared->failures.Ended(job->result < 0);
            {
                std::lock_guard lock(shared->mutex);
                shared->writing = false;
                // Nobody looks at a job written without waiting once it has
                // ended; one waited for is the sender's until it has its outcome.
                if (!job->waitedFor) {
                    if (shared->spare.size() < MAX_SPARE_JOBS) shared->spare.push_back(std::move(job));
                    job = nullptr;
                }
            }
            if (job) job->done.store(true);
            NotifyWaiters();
        }
        if (shared->release) shared->release();
        // What the two functions hold (the device, its node's lock) goes
        // now, not when the last owner of the shared state lets go of it.
        shared->write = nullptr;
        shared->release = nullptr;
        shared->ended.store(true);
        g_runningWriters.fetch_sub(1);
        NotifyWaiters();
    }).detach();
}

ReportWriter::~ReportWriter() {
    bool writing = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing.store(true);
        writing = shared_->writing;
    }
    NotifyWaiters();
    // Idle, the thread ends at once, and the device is released when the
    // handle's owner lets go of it; a write under way is not waited for.
    if (!writing) WaitUntil([this] { return shared_->ended.load(); }, MonotonicTime::max());
}

int ReportWriter::Running() { return g_runningWriters.load(); }

bool ReportWriter::Pending() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->writing || !shared_->queue.empty();
}

bool ReportWriter::Failing() const { return shared_->failures.Lost(); }

std::shared_ptr<ReportWriter::Job> ReportWriter::Submit(const uint8_t* report, std::shared_ptr<Job> job) {
    const bool waitedFor = job != nullptr;
    {
        std::lock_guard lock(shared_->mutex);
        if (!job && !shared_->spare.empty()) {
            job = std::move(shared_->spare.back());
            shared_->spare.pop_back();
        }
        if (!job) job = std::make_shared<Job>();
        std::memcpy(job->report.data(), report, REPORT_SIZE);
        job->done.store(false);
        job->result = -1;
        job->waitedFor = waitedFor;
        shared_->queue.push_back(job);
        shared_->queued.fetch_add(1);
    }
    NotifyWaiters();
    return job;
}

std::shared_ptr<ReportWriter::Job> ReportWriter::SenderJob() {
    // The writer has done with a job once it is done: it reads the report
    // before, and touches nothing after.
    if (!sendersJob_) sendersJob_ = std::make_shared<Job>();
    return std::exchange(sendersJob_, nullptr);
}

namespace {

bool WaitForJob(const std::atomic<bool>& done, int milliseconds) {
    return WaitFor([&] { return done.load(); }, std::chrono::milliseconds(milliseconds));
}

WriteResult Outcome(int result) {
    if (result < 0) return {WriteOutcome::FailedAtOnce, false, 0};
    return {WriteOutcome::Completed, true, static_cast<uint32_t>(result)};
}

}  // namespace

WriteResult ReportWriter::Write(const uint8_t* report) {
    if (unfinished_) {
        // Asked again while the last report may still be on its way: wait
        // for it rather than send a second copy.
        if (!WaitForJob(unfinished_->done, PENDING_WRITE_LIMIT_MS)) return {WriteOutcome::NotCompleted, false, 0};
        sendersJob_ = std::exchange(unfinished_, nullptr);
        // Its outcome is this write's; failed, it is written again as any
        // failed write is.
        if (std::memcmp(sendersJob_->report.data(), report, REPORT_SIZE) == 0) return Outcome(sendersJob_->result);
    }
    std::shared_ptr<Job> job = Submit(report, SenderJob());
    if (!WaitForJob(job->done, WRITE_WAIT_MS)) {
        unfinished_ = std::move(job);
        return {WriteOutcome::NotCompleted, false, 0};
    }
    sendersJob_ = std::move(job);
    return Outcome(sendersJob_->result);
}

int ReportWriter::WriteNoWait(const uint8_t* report) {
    Submit(report);
    return 0;
}
