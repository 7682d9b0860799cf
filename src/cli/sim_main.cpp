// The command-line tool over simulated loggers, for its tests and its
// benchmark: $DATALOGGER_CLI_SIM describes the loggers (sim/sim_loggers_text.h), and
// its worker processes, which inherit it, see the same bus.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/cli_app.h"
#include "platform/named_mutex.h"
#include "sim/sim_loggers_text.h"
#include "sim/stand_in_images.h"

int main(int argc, char** argv) {
    // No real logger is driven: a tool the user runs is not another copy.
    const char* scope = std::getenv("DATALOGGER_CLI_SIM_SCOPE");
    SetNamedMutexScope(std::string("cli-sim") + (scope ? scope : ""));
    InstallStandInImages();
    SimBus bus;
    const char* loggers = std::getenv("DATALOGGER_CLI_SIM");
    if (const std::string error = PlugFromText(bus, loggers ? loggers : ""); !error.empty()) {
        std::cerr << "datalogger-cli: DATALOGGER_CLI_SIM: " << error << '\n';
        return 2;
    }
    CliContext context{bus, std::cout, std::cerr};
    context.stop = StopOnInterrupt();
    context.terminal = isatty(STDERR_FILENO) == 1;
    return RunCli(argc, argv, context);
}
