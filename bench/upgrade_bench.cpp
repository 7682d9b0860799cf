// A whole firmware upgrade against the simulated logger, from the tick that
// starts it to the restart report: 1043 image blocks and the image close,
// each answered before the next report goes, then the restart.
//   - at zero device latency: the tool's own share of an upgrade;
//   - with answers no sooner than the next 1 ms USB frame, as a ratio to the
//     frame-limited minimum of one frame for each of the 1044 answered reports;
//   - both again with every write handed to the handle's writer thread, as
//     the hidraw access hands it (the simulated bus writes on the sender's
//     own thread unless its logger holds writes).
#include <benchmark/benchmark.h>

#include <thread>

#include "app/dialog_run.h"
#include "app/headless_front_end.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_events.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "platform/message_box.h"
#include "platform/sleep_inhibitor.h"
#include "sim/sim_bus.h"
#include "sim/stand_in_images.h"

namespace {

using namespace std::chrono_literals;

constexpr double ANSWERED_REPORTS = 1044;
constexpr auto USB_FRAME = 1ms;

// Counts the boxes the tool shows: any box means the upgrade failed.
class CountedMessages : public MessageBoxHost {
public:
    CountedMessages() { SetMessageBoxHost(this); }
    ~CountedMessages() override { SetMessageBoxHost(nullptr); }
    void Show(std::u16string_view) override { ++shown; }
    std::atomic<int> shown{0};
};

// The load of the logger, and the restart that ends its image.
class UpgradeEvents : public DialogEvents {
public:
    void DeviceLoaded(const LoadedLogger&) override { loaded = true; }
    void UpgradeFinished(UpgradeOutcome outcome, std::u16string_view) override {
        if (outcome == UpgradeOutcome::Restarting) restarting.store(true, std::memory_order_release);
    }
    std::atomic<bool> loaded{false};
    std::atomic<bool> restarting{false};
};

// A noise logger of the family the images serve, one version older.
SimLogger OutdatedLogger() {
    std::vector<uint8_t> block = SimLogger::DefaultBlock();
    WriteBlockNumber(block, BLOCK_FW_VERSION_HIGH, 0x50);
    WriteBlockNumber(block, BLOCK_FW_VERSION_LOW, 0x10);
    WriteBlockNumber(block, BLOCK_CH3_TYPE, 1);
    return SimLogger(block);
}

// One upgrade of a freshly plugged logger; the time from the tick that
// starts it until the restart report is written. Zero when it failed.
std::chrono::duration<double> TimeOneUpgrade(bool frameTiming, bool throughWriter) {
    SimBus bus;
    CountedMessages messages;
    UpgradeEvents events;
    InstallStandInImages();
    // The tool's own time, not logind's.
    SetSleepInhibitor(NoSleepInhibitor);
    HeadlessFrontEnd frontEnd;
    std::chrono::duration<double> took{};
    {
        DialogRun run(bus, frontEnd.Timer(), nullptr, &events);
        CUSBDlg& dlg = run.Start();
        frontEnd.Tick(dlg);  // the first tick
        SimLogger logger = OutdatedLogger();
        logger.faults.usbFrameTiming = frameTiming;
        const int id = bus.Plug(std::move(logger));
        if (throughWriter) bus.SlowWrites(id, -1, 0ms);
        const bool loaded = frontEnd.RunUntil(dlg, [&] { return events.loaded.load(); }, 10s, 1ms);
        if (loaded) {
            dlg.form().UserClicks(IDC_CONFIGURE);
            const auto start = std::chrono::steady_clock::now();
            frontEnd.Tick(dlg);
            const auto limit = start + 30s;
            while (!events.restarting.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < limit &&
                   messages.shown == 0) {
                std::this_thread::sleep_for(20us);
            }
            if (events.restarting.load()) took = std::chrono::steady_clock::now() - start;
        }
    }
    return took;
}

void MeasureUpgrades(benchmark::State& state, bool throughWriter) {
    const bool frameTiming = state.range(0) != 0;
    double ratioSum = 0;
    for (auto _ : state) {
        const std::chrono::duration<double> took = TimeOneUpgrade(frameTiming, throughWriter);
        if (took.count() == 0) {
            state.SkipWithError("upgrade failed");
            return;
        }
        state.SetIterationTime(took.count());
        ratioSum += took / (ANSWERED_REPORTS * USB_FRAME);
    }
    if (frameTiming) {
        state.counters["ratio_to_frame_minimum"] = ratioSum / static_cast<double>(state.iterations());
    }
}

void BM_WholeUpgrade(benchmark::State& state) { MeasureUpgrades(state, false); }
BENCHMARK(BM_WholeUpgrade)->ArgName("frame_latency")->Arg(0)->Iterations(20)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeUpgrade)->ArgName("frame_latency")->Arg(1)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WholeUpgradeThroughWriter(benchmark::State& state) { MeasureUpgrades(state, true); }
BENCHMARK(BM_WholeUpgradeThroughWriter)->ArgName("frame_latency")->Arg(0)->Iterations(20)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeUpgradeThroughWriter)->ArgName("frame_latency")->Arg(1)->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
