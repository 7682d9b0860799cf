/*
 * Defines the dialog thread's globals with their start values, and the one reset that writes those
 * same values back. Each initializer here is repeated as an assignment in ResetDialogState, so a
 * start value changed in one place must also be changed in the other, or a reset dialog would
 * start differently from a fresh one.
 */
#include "dialog/dialog_state.h"

#include "dialog/configuration/device_values.h"
#include "dialog/configuration/pending_configuration.h"
#include "dialog/fields/clock_record.h"
#include "dialog/form_values.h"
#include "dialog/loop/loop_state.h"
#include "dialog/pending_events.h"
#include "hid/link_state.h"
#include "upgrade/upgrade_state.h"

// Form events.
uint32_t g_pendingEvents = 0;

// The form's values beside its controls.
double g_tempLowC = START_UP_ALERTS.tempLowC;
double g_tempHighC = START_UP_ALERTS.tempHighC;
double g_tempLowF = START_UP_ALERTS.tempLowF;
double g_tempHighF = START_UP_ALERTS.tempHighF;
double g_humLow = 0;
double g_humHigh = 0;
double g_ch3Low = 0;
double g_ch3High = 0;
bool g_suppressTempLowChange = false;
bool g_suppressTempHighChange = false;

// The logger read last.
bool g_firstTickDone = false;
uint16_t g_fwVersion = 0;
uint8_t g_fwVersionHi = 0;
uint8_t g_deviceType = 0;
uint32_t g_capacityPoints = 0;
int16_t g_tempRangeMin = 0;
int16_t g_tempRangeMax = 0;
uint32_t g_ch3RangeMax = 0;
uint8_t g_deviceVariant = 0;
uint8_t g_ch3Type = 0;
uint32_t g_ductArea = 0;
// Starts true, so KeepCelsiusOnly leaves the temperature unit list alone until a logger is read
// that clears it.
bool g_tempUnitSelectable = true;
uint8_t g_shownCh3Type = CH3_TYPE_NONE_SHOWN;

// The clock and the date shown.
ClockRecord g_clock;
int32_t g_zoneMinutes = 0;
int32_t g_pcZoneMinutes = 0;
ShownDate g_shownDate;
int32_t g_shownDateFormat = 255;
// No date format index and no second from 0 to 59 can equal 255, so the first RefreshClock writes
// both labels.
uint8_t g_shownSecond = 0xFF;

// The configuration being written.
PendingConfiguration g_pendingConfig;

// The link and upgrade libraries are reset first, then the dialog's own fields in the order they
// are declared above.
void ResetDialogState() {
    ResetLinkState();
    ResetUpgradeState();

    g_pendingEvents = 0;

    g_tempLowC = START_UP_ALERTS.tempLowC;
    g_tempHighC = START_UP_ALERTS.tempHighC;
    g_tempLowF = START_UP_ALERTS.tempLowF;
    g_tempHighF = START_UP_ALERTS.tempHighF;
    g_humLow = 0;
    g_humHigh = 0;
    g_ch3Low = 0;
    g_ch3High = 0;
    g_suppressTempLowChange = false;
    g_suppressTempHighChange = false;

    g_firstTickDone = false;
    g_fwVersion = 0;
    g_fwVersionHi = 0;
    g_deviceType = 0;
    g_capacityPoints = 0;
    g_tempRangeMin = 0;
    g_tempRangeMax = 0;
    g_ch3RangeMax = 0;
    g_deviceVariant = 0;
    g_ch3Type = 0;
    g_ductArea = 0;
    g_tempUnitSelectable = true;
    g_shownCh3Type = CH3_TYPE_NONE_SHOWN;

    g_clock = ClockRecord{};
    g_zoneMinutes = 0;
    g_pcZoneMinutes = 0;
    g_shownDate = ShownDate{};
    g_shownDateFormat = 255;
    g_shownSecond = 0xFF;

    // A value-initialized PendingConfiguration drops whatever was queued for writing.
    g_pendingConfig = PendingConfiguration{};
}
