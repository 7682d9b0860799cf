#pragma once

#include <string>
#include <string_view>

#include "sim/sim_bus_controls.h"

class QMenu;

// A simulated logger as the demo plugs it: `text` as datalogger-cli-sim
// takes one ("noise@5010+slow"), its device ID "SIM-<number>" (the default
// block's for 0), its alarm on so that every field of the form can be tried,
// and its answers in the next 1 ms USB frame, as a real logger's come, so
// that the upgrade's percentage is seen counting. Returns an empty string, or
// what is wrong with the text.
std::string DemoLogger(std::string_view text, int number, SimLogger& logger);

// The demo's hand on its USB bus, from the window's context menu: unplug the
// logger, plug it in again, or plug in a logger of another type (one with an
// older firmware is upgraded first), so that the main button's whole cycle
// can be tried without hardware. The demo holds one logger at a time: a
// logger plugged in while one is attached takes its place.
class DemoLoggerMenu {
public:
    explicit DemoLoggerMenu(SimBusControls& bus) : bus_(bus) {}

    void Plug(SimLogger logger);
    // The entries, added to `menu` on the GUI thread as it opens.
    void AddEntries(QMenu& menu);

private:
    void Unplug();

    SimBusControls& bus_;
    int id_ = -1;           // the logger plugged last
    bool attached_ = false;  // plugged and not since unplugged, also while it restarts
    int nextNumber_ = 1;
};
