// The command-line tool over simulated loggers, for its tests and its
// benchmark: $DATALOGGER_CLI_SIM describes the loggers (sim/sim_loggers_text.h), and
// its worker processes, which inherit it, see the same bus.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/fd_output.h"
#include "cli/link_trace.h"
#include "cli/result_printer.h"
#include "cli/stop_requests.h"
#include "platform/named_mutex.h"
#include "sim/sim_bus.h"
#include "sim/sim_loggers_text.h"
#include "sim/stand_in_images.h"
#include "upgrade/image_files.h"

namespace {

// The stand-ins' place, as the messages and --verbose name it.
constexpr char STAND_IN_FOLDER[] = "(built-in stand-in images)";

}  // namespace

int main(int argc, char** argv) {
    static StopRequests stop;
    TakeStopSignals(stop);  // before the simulated bus starts any thread
    FdOutput outBuffer(STDOUT_FILENO, &stop, "standard output");
    FdOutput errBuffer(STDERR_FILENO, &stop, "standard error");
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);

    // No real logger is driven: a tool the user runs is not another copy.
    const char* scope = std::getenv("DATALOGGER_CLI_SIM_SCOPE");
    SetNamedMutexScope(std::string("cli-sim") + (scope ? scope : ""));
    SimBus bus;
    // The kernel may give a restarted logger another node: the tool must
    // follow it there.
    bus.SetRestartOnNewNode(true);
    const char* loggers = std::getenv("DATALOGGER_CLI_SIM");
    if (const std::string error = PlugFromText(bus, loggers ? loggers : ""); !error.empty()) {
        ToolSays(err) << "DATALOGGER_CLI_SIM: " << error << '\n';
        return 2;
    }
    // The link's trace, as the real tool keeps it: its tests see there
    // which reports each process wrote, and when.
    const std::unique_ptr<TracedAccess> traced = LinkTraceFromEnvironment(bus, err);
    CliContext context{traced ? static_cast<HidAccess&>(*traced) : bus, out, err};
    context.stop = &stop;
    context.terminal = isatty(STDERR_FILENO) == 1;
    // The images of a folder the user names, as the real tool takes them;
    // the built-in stand-ins only when none is named.
    context.loadFirmware = [](const std::string& given) {
        if (given.empty()) {
            InstallStandInImages(STAND_IN_FOLDER);
            return std::vector<std::string>{STAND_IN_FOLDER};
        }
        return SearchFirmwareImages(given);
    };
    context.firmwareDefault = "the built-in stand-in images";
    context.helpEnd = std::string("This build drives simulated loggers, never a real one. They are described by the\n"
                                  "environment variable DATALOGGER_CLI_SIM (the workers of --all inherit it):\n") +
                      SIM_LOGGERS_SYNTAX +
                      "Without --firmware-dir it upgrades them with built-in stand-in images; with it, only\n"
                      "with the images in that folder, as datalogger-cli does.\n";
    const int status = RunCli(argc, argv, context);
    out.flush();
    return CloseOutput(outBuffer, err, status);
}
