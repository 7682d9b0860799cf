/*
 * Wraps the device access in a trace only when DATALOGGER_TRACE names a nonempty file; an open
 * failure is reported, and the run continues untraced.
 */
#include "cli/link_trace.h"

#include <cstdlib>
#include <string>

#include "cli/result_printer.h"

std::unique_ptr<TracedAccess> LinkTraceFromEnvironment(HidAccess& inner, std::ostream& err) {
    const char* file = std::getenv("DATALOGGER_TRACE");
    if (!file || !*file) return nullptr;
    std::string error;
    std::unique_ptr<TracedAccess> traced = TracedAccess::Open(inner, file, error);
    if (!traced) ToolSays(err) << "DATALOGGER_TRACE: " << error << "; going on without it\n";
    return traced;
}
