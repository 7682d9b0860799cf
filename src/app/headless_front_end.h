#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "app/dialog_front_end.h"
#include "platform/timer_host.h"
#include "platform/waits.h"

// The dialog's timer without a window: it remembers whether it is armed and
// when it comes due; the headless loop below runs the tick then.
class LoopTimerHost : public TimerHost {
public:
    void SetTimer(int id, unsigned periodMs) override;
    void KillTimer(int id) override;

    bool Armed() const { return armed_.load(); }
    unsigned Period() const { return period_.load(); }
    MonotonicTime Due() const { return MonotonicTime(MonotonicTime::duration(due_.load())); }

private:
    std::atomic<bool> armed_{false};
    std::atomic<unsigned> period_{0};
    std::atomic<MonotonicTime::rep> due_{0};
};

// CUSBDlg with no window at all: the tick loop that a command line, the
// tests and the benchmarks run. Everything else (the form, the reader, the
// messages through the installed message-box host) is the dialog's own.
class HeadlessFrontEnd : public DialogFrontEnd {
public:
    TimerHost& Timer() override { return timer_; }
    const LoopTimerHost& LoopTimer() const { return timer_; }

    // Runs OnInitDialog, then the tick loop until `stopWhen` holds (checked
    // between ticks; without one, the loop never ends by itself).
    void DoModal(CUSBDlg& dlg) override;
    std::function<bool()> stopWhen;

    // One tick now, as the platform delivers it: only while the timer is armed.
    void Tick(CUSBDlg& dlg);

    // Ticks as the timer comes due until `done` holds; false once `limit`
    // has passed without it. With `pace`, a tick follows the previous one
    // after that pause instead of the timer's period, so that a test need
    // not wait out 50 ms ticks.
    bool RunUntil(CUSBDlg& dlg, const std::function<bool()>& done, std::chrono::milliseconds limit,
                  std::optional<std::chrono::milliseconds> pace = std::nullopt);

private:
    LoopTimerHost timer_;
};
