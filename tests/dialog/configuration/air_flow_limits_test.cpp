#include <gtest/gtest.h>

#include <functional>

#include "params/block_layout.h"
#include "support/block_builder.h"
#include "support/dialog_rig.h"

namespace {

constexpr int CMM = 5;
constexpr int CFM = 6;

// A wind logger measuring air flow: its limits are flows in thousandths of
// a cubic metre per minute.
SimLogger AirFlowLogger(uint32_t ductArea, int unit, uint32_t low, uint32_t high) {
    BlockBuilder b;
    b.Number(BLOCK_CH3_TYPE, 2)
        .Number(BLOCK_SETTINGS_WORD, SET_EXPORT_CSV | SET_ALARM_ENABLED | (static_cast<uint32_t>(unit) << 8))
        .Number(BLOCK_CH3_RANGE_MAX, 30000)
        .Number(BLOCK_DUCT_AREA, ductArea)
        .Number(BLOCK_CH3_LOW, low)
        .Number(BLOCK_CH3_HIGH, high);
    return SimLogger(b.Bytes());
}

void Configure(DialogRig& rig) {
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
}

// Configured, locked, and another logger with the same flows but `ductArea`
// plugged in its place and configured with the locked form.
void LockAndConfigureAnother(DialogRig& rig, int& id, uint32_t ductArea) {
    Configure(rig);
    rig.Click(IDC_LOCK_SETTINGS);
    rig.bus.Unplug(id);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
    id = rig.bus.Plug(AirFlowLogger(ductArea, CMM, 100, 200));
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
    Configure(rig);
}

// A validation that reads the alerts and then fails at the trademark; then
// `between`, and the configuration with the trademark filled.
void FailThenConfigure(DialogRig& rig, const std::function<void()>& between) {
    rig.Type(IDC_TRADEMARK, u"");
    Configure(rig);
    between();
    rig.Type(IDC_TRADEMARK, u"ACME");
    Configure(rig);
}

void AlarmOff(DialogRig& rig) {
    rig.Click(IDC_ENABLE_ALARM);
    rig.Tick();
}

struct FlowCase {
    const char* what;
    uint32_t ductArea;
    int unit;
    std::function<void(DialogRig&, int& id)> steps;  // from the loaded logger to its configuration
    uint32_t low, high;                              // what the logger then keeps
    std::u16string lowShown, highShown;              // and shows when plugged again
};

// Whatever the order of validations, unit switches, lock and alarm changes,
// the records carry the flow the edits show, converted once.
TEST(AirFlowLimits, TheRecordsCarryTheFlowTheEditsShow) {
    const std::vector<FlowCase> cases = {
        {"configured as loaded", 50, CMM, [](DialogRig& rig, int&) { Configure(rig); }, 500, 3000, u"0.5", u"3.0"},
        {"locked, and an identical logger plugged", 50, CMM,
         [](DialogRig& rig, int& id) { LockAndConfigureAnother(rig, id, 50); }, 500, 3000, u"0.5", u"3.0"},
        {"locked, and a logger with another duct plugged", 50, CMM,
         [](DialogRig& rig, int& id) { LockAndConfigureAnother(rig, id, 100); }, 500, 3000, u"0.5", u"3.0"},
        {"a failed validation, then the alarm off", 50, CMM,
         [](DialogRig& rig, int&) { FailThenConfigure(rig, [&] { AlarmOff(rig); }); }, 500, 3000, u"0.5", u"3.0"},
        {"a failed validation, then to m/s and back", 50, CMM,
         [](DialogRig& rig, int&) {
             FailThenConfigure(rig, [&] {
                 rig.Pick(IDC_CH3_UNIT, 0);
                 rig.Tick();
                 EXPECT_EQ(rig.Text(IDC_CH3_LOW), u"0.0");
                 EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"0.1");
                 rig.Pick(IDC_CH3_UNIT, CMM);
                 rig.Tick();
                 EXPECT_EQ(rig.Text(IDC_CH3_LOW), u"0.5");
                 EXPECT_EQ(rig.Text(IDC_CH3_HIGH), u"3.0");
             });
         },
         500, 3000, u"0.5", u"3.0"},
        {"typed in CMM", 50, CMM,
         [](DialogRig& rig, int&) {
             rig.Type(IDC_CH3_LOW, u"1.0");
             rig.Type(IDC_CH3_HIGH, u"2.5");
             Configure(rig);
         },
         1000, 2500, u"1.0", u"2.5"},
        {"typed in CFM", 50, CFM,
         [](DialogRig& rig, int&) {
             rig.Type(IDC_CH3_HIGH, u"100");
             Configure(rig);
         },
         501, 2831, u"17.7", u"100.0"},
        {"typed in CFM, a failed validation, then the alarm off", 50, CFM,
         [](DialogRig& rig, int&) {
             rig.Type(IDC_CH3_HIGH, u"100");
             FailThenConfigure(rig, [&] { AlarmOff(rig); });
         },
         501, 2831, u"17.7", u"100.0"},
        {"a duct of 0.01 m², a failed validation, then the alarm off", 1, CMM,
         [](DialogRig& rig, int&) {
             rig.Type(IDC_CH3_HIGH, u"5.1");
             FailThenConfigure(rig, [&] { AlarmOff(rig); });
         },
         500, 5100, u"0.5", u"5.1"},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig;
        int id = rig.PlugAndLoad(AirFlowLogger(c.ductArea, c.unit, 500, 3000));
        ASSERT_EQ(rig.Button(), u"Configure");
        c.steps(rig, id);
        ASSERT_EQ(rig.Button(), u"配置中...");

        const std::vector<uint8_t> block = rig.bus.Block(id);
        EXPECT_EQ(ReadBlockNumber(block, BLOCK_CH3_LOW), c.low);
        EXPECT_EQ(ReadBlockNumber(block, BLOCK_CH3_HIGH), c.high);

        // Read back by a fresh plug: the form shows what was configured.
        rig.form().SetCheck(IDC_LOCK_SETTINGS, 0);
        rig.bus.Unplug(id);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
        rig.bus.Replug(id);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
        EXPECT_EQ(rig.Text(IDC_CH3_LOW), c.lowShown);
        EXPECT_EQ(rig.Text(IDC_CH3_HIGH), c.highShown);
    }
}

}  // namespace
