#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/dialog_run.h"
#include "app/headless_front_end.h"
#include "dialog/control_ids.h"
#include "dialog/usb_dlg.h"
#include "hid/link_state.h"
#include "platform/local_time.h"
#include "sim/sim_bus.h"
#include "sim/stand_in_images.h"
#include "support/recorded_messages.h"

// A computer clock set by the test: a local time and a standard offset.
class FakeLocalClock : public LocalClock {
public:
    LocalTime GetLocalTime() override { return now; }
    int32_t StandardBias() override { return bias; }
    LocalTime now{2025, 3, 7, 10, 20, 30};
    int32_t bias = -480;  // UTC+08:00
};

// The headless rig: the dialog with its form, the headless front end, recorded
// message boxes and a simulated bus. The dialog is initialised as the program
// starts it; the reader thread runs for real.
class DialogRig {
public:
    DialogRig() : DialogRig(bus) {}
    // The same dialog over another HID access (hidapi's, on a real bus); the
    // simulated bus then stays empty.
    explicit DialogRig(HidAccess& access) {
        SetLocalClock(&clock);
        InstallStandInImages();
        run = std::make_unique<DialogRun>(access, frontEnd.Timer());
        dlg = &run->Start();
    }
    ~DialogRig() {
        run.reset();  // stops the reader before the bus goes
        SetLocalClock(nullptr);
    }

    Form& form() { return dlg->form(); }
    std::u16string Text(int id) { return form().GetWindowText(id); }
    std::u16string Button() { return Text(IDC_CONFIGURE); }

    // One timer tick, as the platform delivers it: only while armed.
    void Tick() { frontEnd.Tick(*dlg); }

    // Ticks, with a pause of 5 ms between ticks that gives the reader time,
    // until `done` holds. False after `limit` of trying.
    bool TickUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return frontEnd.RunUntil(*dlg, done, limit, std::chrono::milliseconds(5));
    }

    // Waits, without ticking, until the reader has raised `event`.
    bool AwaitLinkEvent(int32_t event) {
        return WaitFor([&] { return g_linkEvent.load() == event; }, std::chrono::seconds(10));
    }

    // Plugs a logger and ticks until the form shows it (or it was refused
    // and the link is quiet again).
    int PlugAndLoad(SimLogger logger = SimLogger()) {
        Tick();  // the first tick
        const int id = bus.Plug(std::move(logger));
        if (AwaitLinkEvent(LINK_OPENED)) Tick();
        return id;
    }

    void Type(int id, std::u16string text) { form().UserTypes(id, std::move(text)); }
    void Pick(int id, int index) { form().UserPicks(id, index); }
    void Click(int id) { form().UserClicks(id); }

    // Codes of the reports the logger received, in order.
    std::vector<uint8_t> ReceivedCodes(int id) {
        std::vector<uint8_t> codes;
        for (const Report& r : bus.Received(id)) codes.push_back(r[1]);
        return codes;
    }

    SimBus bus;
    RecordedMessages messages;
    HeadlessFrontEnd frontEnd;
    const LoopTimerHost& timer = frontEnd.LoopTimer();
    FakeLocalClock clock;
    std::unique_ptr<DialogRun> run;
    CUSBDlg* dlg = nullptr;
};
