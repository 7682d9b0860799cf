/*
 * Holds the process at exit while a firmware image is still owed to the logger. Arm records the
 * dialog, its image watch and message host in a global under a mutex, and installs HoldExit with
 * atexit once; Disarm clears the record. HoldExit takes the record out, and if a dialog was armed,
 * says boxes on standard error and waits for the image and its restart while the logger stays
 * open. It then flushes and ends with _Exit(1), so no later exit handler or static destructor
 * runs.
 */
#include "ui/exit_hold.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "dialog/usb_dlg.h"
#include "platform/waits.h"
#include "ui/qt_message_box_host.h"
#include "ui/image_end_watch.h"

namespace {

using namespace std::chrono_literals;

// An image whose logger accepts no block for this long is given up, as the
// command line gives it up.
constexpr auto IMAGE_STALL_LIMIT = 30s;
// How often the restart's write is looked at once the image is in: its end is
// not told to the waits.
constexpr auto RESTART_LOOK_PERIOD = 20ms;

struct HeldRun {
    CUSBDlg* dlg = nullptr;
    ImageEndWatch* imageEnds = nullptr;
    QtMessageBoxHost* boxes = nullptr;
    std::string program;
};

std::mutex g_mutex;
HeldRun g_run;

void HoldExit() {
    HeldRun run;
    {
        std::lock_guard lock(g_mutex);
        // The record is taken out under the lock and the waits below run unlocked, so a Disarm
        // from another thread is not held up by them.
        run = std::exchange(g_run, HeldRun{});
    }
    if (!run.dlg) return;
    // The waits below must not run the window's event loop: it is what ended.
    SetWaitingThreadService({});
    run.boxes->SayOnStandardError();
    if (run.dlg->LoggerOpen() && ImageOrRestartOwed(*run.dlg, *run.imageEnds)) {
        std::fprintf(stderr, "%s: the window's display has gone; the firmware image being sent to the logger "
                             "is finished first\n", run.program.c_str());
        if (!WaitForImageAndRestart(*run.dlg, *run.imageEnds, IMAGE_STALL_LIMIT)) {
            std::fprintf(stderr, "%s: the logger accepted no block of its firmware image for %lld s: upgrade "
                                 "interrupted\n", run.program.c_str(),
                         static_cast<long long>(IMAGE_STALL_LIMIT.count()));
        }
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

bool ImageOrRestartOwed(const CUSBDlg& dlg, ImageEndWatch& imageEnds) {
    return dlg.ImageBeingSent() || !imageEnds.EndTold() || (dlg.AwaitingRestart() && !imageEnds.RestartWritten());
}

bool WaitForImageAndRestart(const CUSBDlg& dlg, ImageEndWatch& imageEnds, std::chrono::seconds stallLimit) {
    uint32_t sent = dlg.ImageBytesSent();
    MonotonicTime since = Now();
    // The stall clock restarts on every change of the byte count, so stallLimit bounds silence,
    // not the transfer: with 30 s, an image that advances every 10 s never fails.
    while (dlg.LoggerOpen() && ImageOrRestartOwed(dlg, imageEnds)) {
        if (dlg.ImageBytesSent() != sent) {
            sent = dlg.ImageBytesSent();
            since = Now();
        } else if (dlg.ImageBeingSent() && Now() - since >= stallLimit) {
            return false;
        }
        if (dlg.ImageBeingSent()) {
            // Wakes on progress, the image's end or the logger going, or else at the stall
            // deadline counted from the last progress.
            WaitUntil([&] { return !dlg.LoggerOpen() || !dlg.ImageBeingSent() || dlg.ImageBytesSent() != sent; },
                      since + stallLimit);
        } else {
            WaitUntil([&] { return !dlg.LoggerOpen() || (imageEnds.EndTold() && !dlg.AwaitingRestart()); },
                      Now() + RESTART_LOOK_PERIOD);
        }
    }
    return true;
}

void ExitHold::Arm(CUSBDlg& dlg, ImageEndWatch& imageEnds, QtMessageBoxHost& boxes, std::string program) {
    static std::once_flag installed;
    std::call_once(installed, [] { std::atexit(HoldExit); });
    std::lock_guard lock(g_mutex);
    g_run = HeldRun{&dlg, &imageEnds, &boxes, std::move(program)};
}

void ExitHold::Disarm() {
    std::lock_guard lock(g_mutex);
    g_run = HeldRun{};
}
