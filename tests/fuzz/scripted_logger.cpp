#include "fuzz/scripted_logger.h"

#include <algorithm>
#include <cstring>

#include "hid/hid_protocol.h"

namespace {

using std::chrono::milliseconds;

const std::string MAIN_PATH = "/dev/hidraw0";
const std::string SECOND_PATH = "/dev/hidraw1";

// What the logger makes of one report, by the script's byte modulo their count.
enum Reaction : uint8_t {
    OWN_ANSWER,     // as the simulated logger answers
    NO_ANSWER,      // takes the report, answers nothing
    STATUS,         // answers REPLY_STATUS with the next byte as its code
    ANY_REPORT,     // answers with the next 64 bytes as they are
    CHANGED_BYTES,  // its own answer with one to four bytes changed (position, value)
    CHANGED_HEAD,   // its own answer with code and PL from the next two bytes
    CUT_SHORT,      // its own answer, of the next byte modulo 64 bytes only
    UNASKED_FIRST,  // a report of the next byte modulo 65 bytes (then those bytes), then its own answer
    LATE,           // its own answer, the next byte times 25 ms later
    WRITE_FAILS,    // the write fails as the next byte says (from WEDGING on, it and every later
                    // write until an unplug, each after 5 s when odd); the logger gets nothing
    READ_FAILS,     // its own answer, but the wait for it fails once
    GONE,           // unplugged as the report arrives, for good
    REPLUGGED,      // unplugged as the report arrives, back the next byte times 25 ms later
    REACTIONS
};

constexpr milliseconds STEP{25};
// The top values of WRITE_FAILS's byte wedge the logger (few, so that the
// inputs kept in the corpus mostly mean what they meant before).
constexpr uint8_t WEDGING = 250;

}  // namespace

void ScriptedLogger::Plug(bool withSecond) {
    present_ = true;
    second_ = withSecond;
}

void ScriptedLogger::UnplugAll() {
    if (present_) GoAway(std::nullopt);
    backAt_.reset();
    second_ = false;
}

void ScriptedLogger::GoAway(std::optional<milliseconds> backAfter) {
    present_ = false;
    ++generation_;
    inbox_.clear();
    failedReads_ = 0;
    wedgedHold_.reset();
    heldFailureEnds_.reset();
    backAt_.reset();
    if (backAfter) backAt_ = Now() + *backAfter;
}

void ScriptedLogger::ComeBack() {
    if (backAt_ && *backAt_ <= Now()) {
        present_ = true;
        backAt_.reset();
    }
}

std::vector<std::string> ScriptedLogger::EnumerateLoggers() {
    ComeBack();
    std::vector<std::string> paths;
    if (present_) paths.push_back(MAIN_PATH);
    if (second_) paths.push_back(SECOND_PATH);
    return paths;
}

HidHandle ScriptedLogger::Open(const std::string& path, bool forReading) {
    ComeBack();
    if (path != MAIN_PATH || !present_) return INVALID_HID_HANDLE;
    if (refusedOpens > 0) {
        --refusedOpens;
        return INVALID_HID_HANDLE;
    }
    // Like a hidraw node, a new reader sees only what arrives after it opened.
    if (forReading) inbox_.clear();
    handles_.push_back({nextHandle_, generation_, forReading});
    if (!forReading) {
        writeHandle_ = nextHandle_;
        writeRun_ = std::make_unique<WriteFailureRun>();
    }
    return nextHandle_++;
}

bool ScriptedLogger::Alive(HidHandle handle, bool forReading) const {
    return present_ && std::any_of(handles_.begin(), handles_.end(), [&](const OpenHandle& h) {
               return h.handle == handle && h.forReading == forReading && h.generation == generation_;
           });
}

void ScriptedLogger::Close(HidHandle handle) {
    std::erase_if(handles_, [handle](const OpenHandle& h) { return h.handle == handle; });
}

bool ScriptedLogger::DeviceStillPresent(const std::string& path) {
    ComeBack();
    if (path != MAIN_PATH) return false;
    // A handle from before an unplug is dead even though the path is back.
    const bool stale = std::any_of(handles_.begin(), handles_.end(),
                                   [this](const OpenHandle& h) { return h.generation != generation_; });
    return present_ && !stale;
}

void ScriptedLogger::Deliver(const Report& bytes, size_t length, milliseconds delay) {
    MonotonicTime due = Now() + delay;
    // Reports leave the logger in order.
    if (!inbox_.empty()) due = std::max(due, inbox_.back().due);
    inbox_.push_back({due, bytes, length});
}

Report ScriptedLogger::ScriptReport() {
    Report report;
    for (uint8_t& byte : report) byte = script_.Byte();
    return report;
}

WriteResult ScriptedLogger::WriteReport(HidHandle handle, const uint8_t* report) {
    if (!Alive(handle, false)) return {WriteOutcome::FailedAtOnce, false, 0};
    SettleHeldFailure();
    if (wedgedHold_) {
        // The blocking write of hidraw, ended by the kernel.
        WaitFor([] { return false; }, *wedgedHold_);
        const WriteResult failed{WriteOutcome::FailedAtOnce, false, 0};
        Ended(failed);
        return failed;
    }
    const WriteResult result = Receive(report);
    Ended(result);
    return result;
}

void ScriptedLogger::Ended(const WriteResult& result) {
    if (result.outcome == WriteOutcome::FailedAtOnce) writeRun_->Ended(true);
    if (result.outcome == WriteOutcome::Completed) writeRun_->Ended(false);
}

void ScriptedLogger::SettleHeldFailure() {
    if (heldFailureEnds_ && Now() >= *heldFailureEnds_) {
        heldFailureEnds_.reset();
        writeRun_->Ended(true);
    }
}

bool ScriptedLogger::WritePending(HidHandle handle) {
    SettleHeldFailure();
    return handle == writeHandle_ && heldFailureEnds_.has_value();
}

bool ScriptedLogger::WritesFailing(HidHandle handle) {
    SettleHeldFailure();
    return handle == writeHandle_ && writeRun_->Lost();
}

int ScriptedLogger::WriteReportNoWait(HidHandle handle, const uint8_t* report) {
    if (!Alive(handle, false)) return -1;
    // The reader writes each upgrade report itself and waits for its answer
    // from then on.
    readWaitEnds_ = Now() + milliseconds(READ_WAIT_MS);
    SettleHeldFailure();
    if (wedgedHold_ && *wedgedHold_ > milliseconds(0)) {
        // Handed over; it fails when the kernel's time is up.
        heldFailureEnds_ = Now() + *wedgedHold_;
        return 0;
    }
    const WriteResult result = wedgedHold_ ? WriteResult{WriteOutcome::FailedAtOnce, false, 0} : Receive(report);
    Ended(result);
    return result.outcome == WriteOutcome::Completed && result.countFetched && result.count == REPORT_SIZE ? 0 : -1;
}

WriteResult ScriptedLogger::Receive(const uint8_t* bytes) {
    constexpr WriteResult WRITTEN{WriteOutcome::Completed, true, REPORT_SIZE};
    const uint8_t choice = script_.Byte();
    const auto reaction = static_cast<Reaction>(choice % REACTIONS);
    switch (reaction) {
    case WRITE_FAILS: {
        const uint8_t how = script_.Byte();
        if (how >= WEDGING) {
            wedgedHold_ = (how & 1) != 0 ? milliseconds(5000) : milliseconds(0);
            return {WriteOutcome::FailedAtOnce, false, 0};
        }
        switch (how % 5) {
        case 0: return {WriteOutcome::FailedAtOnce, false, 0};
        case 1: return {WriteOutcome::NotCompleted, false, 0};
        case 2: return {WriteOutcome::WaitFailed, false, 0};
        case 3: return {WriteOutcome::Completed, false, 0};
        default: return {WriteOutcome::Completed, true, script_.Byte()};
        }
    }
    case GONE:
        GoAway(std::nullopt);
        return WRITTEN;
    case REPLUGGED:
        GoAway(STEP * script_.Byte());
        return WRITTEN;
    case UNASKED_FIRST: {
        const size_t length = script_.Byte() % (REPORT_SIZE + 1);
        Deliver(ScriptReport(), length);
        break;
    }
    default:
        break;
    }

    Report report;
    std::memcpy(report.data(), bytes, REPORT_SIZE);
    const SimLogger::Reaction own = logger_.Receive(report);
    if (own.goAway || own.restart) {
        GoAway(own.restart ? std::optional(restartDelay) : std::nullopt);
        return WRITTEN;
    }
    if (!own.answer) return WRITTEN;  // the closing commands are not answered
    Report answer = *own.answer;
    size_t length = REPORT_SIZE;
    milliseconds delay{0};
    switch (reaction) {
    case NO_ANSWER: return WRITTEN;
    case STATUS: answer = MakeReport(REPLY_STATUS, {script_.Byte()}); break;
    case ANY_REPORT: answer = ScriptReport(); break;
    case CHANGED_BYTES:
        for (int n = 0; n <= (choice >> 4 & 3); ++n) {
            const uint8_t at = script_.Byte() % REPORT_SIZE;
            answer[at] = script_.Byte();
        }
        break;
    case CHANGED_HEAD:
        answer[REPORT_CODE] = script_.Byte();
        answer[REPORT_PL] = script_.Byte();
        break;
    case CUT_SHORT: length = script_.Byte() % REPORT_SIZE; break;
    case LATE: delay = STEP * script_.Byte(); break;
    case READ_FAILS: ++failedReads_; break;
    default: break;
    }
    Deliver(answer, length, delay);
    return WRITTEN;
}

ReadOutcome ScriptedLogger::WaitRead(HidHandle handle, uint8_t* into, uint32_t& count, int timeoutMs) {
    count = 0;
    const MonotonicTime deadline = Now() + milliseconds(timeoutMs);
    for (;;) {
        if (!Alive(handle, true)) return ReadOutcome::Completed;  // gone: a read with no bytes
        if (failedReads_ > 0) {
            --failedReads_;
            return ReadOutcome::WaitFailed;
        }
        const MonotonicTime now = Now();
        if (!inbox_.empty() && inbox_.front().due <= now) {
            const Pending& next = inbox_.front();
            std::memcpy(into, next.bytes.data(), next.length);
            count = static_cast<uint32_t>(next.length);
            inbox_.pop_front();
            return ReadOutcome::Completed;
        }
        if (now >= deadline) return ReadOutcome::TimedOut;
        const MonotonicTime until =
            inbox_.empty() ? std::max(deadline, readWaitEnds_) : std::min(deadline, inbox_.front().due);
        WaitUntil([] { return false; }, until);
        if (inbox_.empty()) return ReadOutcome::TimedOut;
    }
}
