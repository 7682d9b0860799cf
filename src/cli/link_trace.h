#pragma once

#include <memory>
#include <ostream>

#include "hid/traced_access.h"

// The trace of the link the environment asks for (DATALOGGER_TRACE names a
// file to append to), over `inner`: where the time of a plug or an exchange
// goes. Null when none is asked for, or when the file cannot be opened,
// which is said on `err`: the run goes on without it. Workers of --all
// append to the same file.
std::unique_ptr<TracedAccess> LinkTraceFromEnvironment(HidAccess& inner, std::ostream& err);
