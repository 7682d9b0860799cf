#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_logger.h"

// The hand that steers a simulated bus from outside, as a test, the demo's
// menu or a benchmark does: plugging, unplugging and swapping loggers,
// changing their faults, holding writes back, telling or not telling of
// changes, and looking at what each logger received. The program under test
// sees none of it: it reaches the bus through its HID access alone.
//
// Every control may be used while the reader thread talks to the bus.
class SimBusControls {
public:
    virtual ~SimBusControls() = default;

    // Attaches a logger and returns its id. Its path is the one given, or
    // "/dev/hidraw-sim<n>" with the lowest n no attached logger has, as the
    // kernel numbers hidraw nodes: a number is used again as soon as its
    // logger has gone. A logger plugged again, or back from its restart,
    // gets a node the same way (its USB device, the port, stays its own).
    virtual int Plug(SimLogger logger = SimLogger(), std::string path = "") = 0;
    virtual void Unplug(int id) = 0;
    // Unplugs `id` and plugs `logger` at its path in one step, as a logger
    // swapped between two looks of a program; returns the new logger's id.
    virtual int Swap(int id, SimLogger logger) = 0;
    virtual void Replug(int id) = 0;
    virtual bool Present(int id) = 0;
    // A logger back from its restart does not get its old node back even
    // when that is the lowest free one: the kernel keeps a node's number
    // while the node is still open, and the tool may not have closed it yet.
    virtual void SetRestartOnNewNode(bool onNewNode) = 0;

    // Runs `change` on the logger under the bus's lock (faults, identity).
    virtual void Modify(int id, const std::function<void(SimLogger&)>& change) = 0;
    virtual std::vector<Report> Received(int id) = 0;
    virtual std::optional<std::vector<uint8_t>> Record(int id, uint8_t code) = 0;
    virtual std::vector<uint8_t> Block(int id) = 0;
    virtual std::vector<uint8_t> Image(int id) = 0;
    // Number of reads posted on the logger since it was plugged.
    virtual int PostedReads(int id) = 0;
    // Number of enumerations of the bus so far.
    virtual int Enumerations() const = 0;
    // The longest single read wait asked for so far, in ms.
    virtual int LongestReadWait() const = 0;
    // Handles opened and not yet closed, and the most there ever were at
    // once: a session that ends lets go of its logger.
    virtual int OpenHandles() = 0;
    virtual int MostOpenHandles() = 0;
    // Delivers an input report the logger was not asked for; `length` below
    // REPORT_SIZE delivers only its first bytes, as hidraw hands over a
    // shorter report of another id.
    virtual void InjectReport(int id, const Report& report, size_t length = REPORT_SIZE) = 0;
    virtual std::string Path(int id) = 0;
    // The next `count` writes to the logger each take `duration` on the
    // program's clock before the logger has the report, as a write on hidraw does while the
    // logger holds back its acknowledgement. Writes to a handle then go
    // through a writer thread of their own, as on hidraw. With `after`, the
    // held ones are those that follow the next `after` writes.
    virtual void SlowWrites(int id, int count, std::chrono::milliseconds duration, int after = 0) = 0;
    // A slow write to the logger is under way.
    virtual bool WriteHeld(int id) = 0;

    // How plugging and unplugging are told, as udev tells them on a real
    // bus: Raised (the default), Missed (counted only by the reader's own
    // safety-net look), or NotWatched (the bus says it cannot tell, and the
    // reader looks on its short period).
    enum class DeviceChangeSignals { Raised, Missed, NotWatched };
    virtual void SetDeviceChangeSignals(DeviceChangeSignals how) = 0;
    // A change told with nothing plugged or unplugged: udev's event for a
    // node once its rule has made the node the user's.
    virtual void AnnounceChange() = 0;
};
