#pragma once

#include <string>

#include "profile/profile.h"

// One line of the --log file: a logger the tool wrote to.
struct RunLogEntry {
    std::string path;
    std::string deviceId;
    std::string firmwareBefore;
    std::string firmwareAfter;
    std::string imageSha256;  // of the image sent (whole or in part), when one was
    Profile settings;  // what was written
    std::string outcome;
    int status = 0;
};

// Appends the entry as one JSON line (time in UTC, the settings under their
// profile names). The PDF password is a secret: the line says whether one was
// set, never what it is. Worker processes append to one file side by side,
// so the line goes out in one write to a file opened for appending; the file
// is created readable by its owner only, and the line is synced to the disk.
// Empty, or why the line was not written (or not synced).
std::string AppendRunLog(const std::string& file, const RunLogEntry& entry);

// Opens the file as AppendRunLog will (creating it when it is missing) and
// lets go of it: a run checks it before it writes any logger, so that no
// logger is written whose line could not be kept. Empty, or why not.
std::string CheckRunLog(const std::string& file);
