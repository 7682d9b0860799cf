#pragma once

#include <cstdint>

// Values the form logic keeps beside the controls. Dialog thread only.

// Temperature alert limits, each held in both units at once.
extern double g_tempLowC;
extern double g_tempHighC;
extern double g_tempLowF;
extern double g_tempHighF;

// Humidity alert limits, percent relative humidity.
extern double g_humLow;
extern double g_humHigh;

// Third-channel alert limits in the base unit of the logger's type: lux,
// decibel or metre per second. After a validation with an air-flow unit
// (CMM, CFM) selected, a limit read from its edit holds the flow in cubic
// metres per minute, which is what the records carry.
extern double g_ch3Low;
extern double g_ch3High;

// The alert limits the form starts with, before any logger is loaded: the
// temperature limits as both the edits and the values beside them hold them,
// the others as their edits show them (the values beside those start at zero
// and are first read or loaded).
struct StartUpAlerts {
    double tempLowC, tempHighC;
    double tempLowF, tempHighF;  // the same two in ℉
    double humLow, humHigh;
    double ch3Low, ch3High;
};
inline constexpr StartUpAlerts START_UP_ALERTS{2.0, 8.0, 35.6, 46.4, 20.0, 80.0, 1.0, 10.0};

// Set just before the program writes a temperature edit itself, so that the
// change notification of that write raises no re-read.
extern bool g_suppressTempLowChange;
extern bool g_suppressTempHighChange;
