/*
 * Tests the third-channel tables and conversions. FindCh3Type and Ch3Types give each sensor type's
 * name, unit list, raw counts per base unit and record codes. Ch3UnitAt maps a stored unit index
 * to a unit. BaseToShown and EnteredToStored convert between base units and the units a user sees
 * or types. The last test reads a wind-speed block whose unit is an air-flow unit and turns the
 * stored flow back into a speed through the duct area.
 */
#include <gtest/gtest.h>

#include <vector>

#include "params/device_parameter_block.h"
#include "params/parameter_codes.h"
#include "params/third_channel.h"

namespace {

// codes lists the high, low and two reserved record codes, in the order they are compared below.
struct TypeCase {
    uint8_t type;
    std::string_view name;
    std::vector<std::u16string_view> unitNames;
    uint32_t rawPerBase;
    std::vector<uint8_t> codes;  // high, low, then the two reserved
};

TEST(ThirdChannel, TypesWithTheirUnitsRawUnitsAndRecordCodes) {
    const TypeCase cases[] = {
        {CH3_ILLUMINANCE, "illuminance", {u"Lux", u"Fc"}, 10, {102, 103, 104, 105}},
        {CH3_NOISE, "noise", {u"dB(A)", u"dB(C)"}, 10, {112, 113, 114, 115}},
        {CH3_WIND_SPEED, "wind speed", {u"m/s", u"km/h", u"ft/min", u"knot", u"MPH", u"CMM", u"CFM"}, 1000,
         {116, 117, 118, 119}},
    };
    for (const TypeCase& c : cases) {
        const Ch3TypeInfo* info = FindCh3Type(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, c.name);
        std::vector<std::u16string_view> names;
        for (const Ch3UnitEntry& u : info->units) names.push_back(u.name);
        EXPECT_EQ(names, c.unitNames);
        EXPECT_EQ(info->rawPerBase, c.rawPerBase);
        EXPECT_EQ((std::vector<uint8_t>{info->highCode, info->lowCode, info->reservedCodes[0],
                                        info->reservedCodes[1]}),
                  c.codes);
    }
    // Types outside the table give null, and Ch3Types lists exactly the three known types in this
    // order.
    EXPECT_EQ(FindCh3Type(3), nullptr);
    EXPECT_EQ(FindCh3Type(0xFF), nullptr);
    std::vector<uint8_t> listed;
    for (const Ch3TypeInfo& info : Ch3Types()) listed.push_back(info.type);
    EXPECT_EQ(listed, (std::vector<uint8_t>{CH3_ILLUMINANCE, CH3_NOISE, CH3_WIND_SPEED}));
}

// Valid indexes run from 0 to one less than the unit count; the first index past the end, and any
// unknown type, give no unit.
TEST(ThirdChannel, UnitIndexOutsideTheListHasNoUnit) {
    EXPECT_EQ(Ch3UnitAt(CH3_ILLUMINANCE, 1), Ch3Unit::Fc);
    EXPECT_EQ(Ch3UnitAt(CH3_ILLUMINANCE, 2), std::nullopt);
    EXPECT_EQ(Ch3UnitAt(CH3_WIND_SPEED, 6), Ch3Unit::Cfm);
    EXPECT_EQ(Ch3UnitAt(CH3_WIND_SPEED, 7), std::nullopt);
    EXPECT_EQ(Ch3UnitAt(3, 0), std::nullopt);
}

// ductArea is in hundredths of a square metre: 50 means 0.5 m², as the Cmm row shows.
struct ConversionCase {
    Ch3Unit unit;
    double base;  // lux, dB, m/s
    uint32_t ductArea;
    double shown;
};

constexpr double CUBIC_FOOT = 0.028316846592;  // m³

// A flow unit multiplies speed by duct area and by 60 seconds, so 1 m/s through 0.5 m² is 30
// m³/min, and dividing by a cubic foot gives CFM. With a zero duct area the flow is 0. The
// tolerance is relative with a tiny floor, so an expected 0 can be met.
TEST(ThirdChannel, BaseUnitToShownUnit) {
    const ConversionCase cases[] = {
        {Ch3Unit::Lux, 123.4, 0, 123.4},
        {Ch3Unit::Fc, 107.6, 0, 10.0001},
        {Ch3Unit::DbA, 55.5, 0, 55.5},
        {Ch3Unit::DbC, 55.5, 0, 55.5},
        {Ch3Unit::MetresPerSecond, 2.5, 0, 2.5},
        {Ch3Unit::KmPerHour, 10, 0, 36},
        {Ch3Unit::FeetPerMinute, 1.524, 0, 300},
        {Ch3Unit::Knot, 1852, 0, 3600},
        {Ch3Unit::Mph, 1609.344, 0, 3600},
        {Ch3Unit::Cmm, 1, 50, 30},               // 1 m/s through 0.5 m²
        {Ch3Unit::Cfm, 1, 50, 30 / CUBIC_FOOT},
        {Ch3Unit::Cmm, 1, 0, 0},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_NEAR(BaseToShown(c.unit, c.base, c.ductArea), c.shown, 1e-9 * std::abs(c.shown) + 1e-12)
            << static_cast<int>(c.unit);
    }
}

// Entering reverses the conversion, except for the flow units: Cmm is stored as entered and Cfm is
// only turned into cubic metres, since no duct area is passed.
TEST(ThirdChannel, EnteredUnitToStoredUnit) {
    const ConversionCase cases[] = {
        {Ch3Unit::Lux, 123.4, 0, 123.4},
        {Ch3Unit::Fc, 10, 0, 107.6001},
        {Ch3Unit::DbC, 55.5, 0, 55.5},
        {Ch3Unit::MetresPerSecond, 2.5, 0, 2.5},
        {Ch3Unit::KmPerHour, 36, 0, 10},
        {Ch3Unit::FeetPerMinute, 300, 0, 1.524},
        {Ch3Unit::Knot, 3600, 0, 1852},
        {Ch3Unit::Mph, 3600, 0, 1609.344},
        {Ch3Unit::Cmm, 2.5, 0, 2.5},  // cubic metres per minute, as entered
        {Ch3Unit::Cfm, 1000, 0, 1000 * CUBIC_FOOT},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_NEAR(EnteredToStored(c.unit, c.base), c.shown, 1e-9 * std::abs(c.shown))
            << static_cast<int>(c.unit);
    }
}

// The block bytes are set by offset: the type at 30, unit 5 in bits 8-11 of the settings word,
// ch3High 2500 little-endian at 90 and a duct area of 50 at 39. At 1000 raw counts per base unit,
// 2500 is 2.5 m³/min. Through 0.5 m² that is 2.5 / 30 m/s, and a zero area gives no speed.
TEST(ThirdChannel, WindDeviceInCmmCarriesAirFlow) {
    std::vector<uint8_t> bytes(PARAMETER_BLOCK_SIZE, 0);
    bytes[30] = CH3_WIND_SPEED;
    bytes[32] = 0x05;  // settingsWord bits 8-11: unit 5
    bytes[90] = 0xC4;  // ch3High 2500
    bytes[91] = 0x09;
    bytes[39] = 50;    // ductArea 0.5 m²
    DeviceParameterBlock b = DeviceParameterBlock::FromBytes(bytes);
    std::optional<Ch3Unit> unit = Ch3UnitAt(b.ch3Type, b.Ch3UnitIndex());
    ASSERT_EQ(unit, Ch3Unit::Cmm);
    EXPECT_TRUE(IsAirFlow(*unit));
    const double flow = double(b.ch3High) / FindCh3Type(b.ch3Type)->rawPerBase;
    EXPECT_DOUBLE_EQ(flow, 2.5);  // m³/min
    EXPECT_NEAR(FlowToSpeed(flow, b.ductArea).value(), 2.5 / 30, 1e-12);
    EXPECT_NEAR(FlowToSpeed(3.0, 50).value(), 0.1, 1e-12);
    EXPECT_EQ(FlowToSpeed(3.0, 0), std::nullopt);
    EXPECT_FALSE(IsAirFlow(Ch3Unit::MetresPerSecond));
}

}  // namespace
