// The command-line tool for real loggers, over hidapi.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "cli/cli_app.h"
#include "cli/fd_output.h"
#include "cli/link_trace.h"
#include "cli/stop_requests.h"
#include "hidraw/hidapi_access.h"
#include "upgrade/image_files.h"

int main(int argc, char** argv) {
    // Before any thread starts (hidapi's hot-plug monitor among them), so
    // that the signals reach only the thread that takes them.
    static StopRequests stop;
    TakeStopSignals(stop);
    FdOutput outBuffer(STDOUT_FILENO, &stop, "standard output");
    FdOutput errBuffer(STDERR_FILENO, &stop, "standard error");
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);

    HidapiAccess hid;
    // A trace of the link's openings and reports, when asked for: where the
    // time of a plug or an exchange goes. Workers of --all append to it too.
    const std::unique_ptr<TracedAccess> traced = LinkTraceFromEnvironment(hid, err);
    CliContext context{traced ? static_cast<HidAccess&>(*traced) : hid, out, err};
    context.stop = &stop;
    context.terminal = isatty(STDERR_FILENO) == 1;
    context.loadFirmware = SearchFirmwareImages;
    const int status = RunCli(argc, argv, context);
    out.flush();
    return CloseOutput(outBuffer, err, status);
}
