#include "app/headless_front_end.h"

#include "dialog/control_ids.h"
#include "dialog/usb_dlg.h"

void LoopTimerHost::SetTimer(int, unsigned periodMs) {
    period_ = periodMs;
    due_ = (Now() + std::chrono::milliseconds(periodMs)).time_since_epoch().count();
    armed_ = true;
}

void LoopTimerHost::KillTimer(int) { armed_ = false; }

void HeadlessFrontEnd::DoModal(CUSBDlg& dlg) {
    dlg.OnInitDialog();
    RunUntil(dlg, stopWhen ? stopWhen : [] { return false; }, std::chrono::milliseconds::max());
}

void HeadlessFrontEnd::Tick(CUSBDlg& dlg) {
    if (timer_.Armed()) dlg.OnTimer(TIMER_ID);
}

bool HeadlessFrontEnd::RunUntil(CUSBDlg& dlg, const std::function<bool()>& done, std::chrono::milliseconds limit,
                                std::optional<std::chrono::milliseconds> pace) {
    const MonotonicTime start = Now();
    const MonotonicTime end = limit == std::chrono::milliseconds::max() ? MonotonicTime::max() : start + limit;
    MonotonicTime next = start;  // with a pace: the first tick at once
    for (;;) {
        if (done()) return true;
        const MonotonicTime now = Now();
        // At the limit itself: a wait until it would end at once, and the
        // loop would spin on a clock that stands still meanwhile.
        if (now >= end) return false;
        const MonotonicTime due = pace ? next : timer_.Due();
        if (timer_.Armed() && now >= due) {
            Tick(dlg);
            next = Now() + pace.value_or(std::chrono::milliseconds(0));
            continue;
        }
        // Woken early by any change the link makes, so that `done` is seen
        // at once; the tick itself waits for its time.
        const MonotonicTime until = timer_.Armed() ? std::min(due, end) : std::min(now + std::chrono::milliseconds(5), end);
        WaitForAnyChange(until);
    }
}
