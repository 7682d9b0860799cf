#pragma once

#include <string>

#include "platform/named_mutex.h"

class DialogFrontEnd;
class HidAccess;

// The application object: the start-up checks and the modal main dialog.
//
// The checks and the run are separate steps, so that a process can hold the
// guard for others: a front end that drives several loggers takes the guard
// once and runs a dialog per logger in worker processes, which run the
// dialog without taking it.
class CUSBApp {
public:
    // Both steps: refuses to run beside another configuration tool or the
    // calibration tool (with a message), otherwise runs the main dialog on
    // `frontEnd` over `access` until it closes and then lets go of
    // "_Configuration_". Always false: the process then ends.
    bool InitInstance(DialogFrontEnd& frontEnd, HidAccess& access);

    // The guard step. Takes "_Configuration_" into m_configMutex and probes
    // "_Calibrate_"; false, with the message shown, when either tool runs or
    // when either name can be neither taken nor found held.
    // After a refusal because of the calibration tool "_Configuration_" stays
    // held until m_configMutex lets go of it (at the latest with the process).
    bool TakeStartUpGuard();

    // The run step: the main dialog, from OnInitDialog until it has closed
    // and stopped its reader.
    static void RunDialog(DialogFrontEnd& frontEnd, HidAccess& access);

    // "_Configuration_" while this tool runs. Destroyed with the application
    // object, so after any dialog it ran.
    NamedMutex m_configMutex;

    // The message the last start-up check refused with; empty when it let
    // the tool start. The program also says it on standard error.
    std::u16string m_refusal;
    // After a refusal because another copy or the calibration tool runs: the
    // program that holds its name and its process id, where that can be
    // known, else empty.
    std::string m_holder;

private:
    bool Refuse(std::u16string text);
};

// Held from the start-up check until the main dialog closes.
constexpr char CONFIG_MUTEX_NAME[] = "_Configuration_";
// Held by a running calibration tool; only probed.
constexpr char CALIB_MUTEX_NAME[] = "_Calibrate_";

extern CUSBApp theApp;
