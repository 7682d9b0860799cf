// The logger's side of the virtual USB bus: every output report the host
// sends arrives whole on the HID gadget's node and goes to the simulated
// logger's device model; its answer goes back as an input report. A restart
// is a real unplug and plug: the gadget is unbound from its controller and,
// after the logger's restart delay, bound again.
//
// Usage: e2e_gadget_logger [--device-id ID] [--pull-at-report N] [--pull-on-restart UDC FILE] [--stamps FILE]
//        <hidg node> <gadget UDC file> <controller name>
// With --stamps each report is stamped as it arrives and each answer as it is
// handed to the gadget ("<seconds on CLOCK_MONOTONIC> in|out <code>"), so
// that the bus's waits can be told from the host's.
// With --pull-at-report the logger is unplugged as its Nth report arrives
// (its gadget unbound) and stays away until it is bound again by hand,
// still on the firmware it had.
// With --pull-on-restart another gadget (its UDC file) is unbound as this
// logger restarts, before this one's own unbind: another logger pulled while
// this one restarts, whose node the kernel then gives to this one.
// The logger starts with firmware 0x5010 and a noise channel, so that the
// tool upgrades it on the first configuration. Loggers on the same bus need
// device IDs of their own (the tool finds a restarted logger again by it).

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "hid/hid_protocol.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "sim/sim_logger.h"

namespace {

bool WriteUdc(const std::string& udcFile, const std::string& controller) {
    std::ofstream udc(udcFile);
    udc << controller << '\n';
    udc.flush();
    return static_cast<bool>(udc);
}

void Stamp(FILE* stamps, const char* direction, const uint8_t* report) {
    if (!stamps) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stamps, "%lld.%06ld %s %02x\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000, direction,
                 report[REPORT_CODE]);
    std::fflush(stamps);
}

SimLogger OutdatedNoiseLogger(const std::string& deviceId) {
    std::vector<uint8_t> block = SimLogger::DefaultBlock();
    if (!deviceId.empty()) {
        std::memset(block.data() + BLOCK_DEVICE_ID.offset, 0, BLOCK_DEVICE_ID.width);
        std::memcpy(block.data() + BLOCK_DEVICE_ID.offset, deviceId.data(), deviceId.size());
    }
    WriteBlockNumber(block, BLOCK_FW_VERSION_HIGH, 0x50);
    WriteBlockNumber(block, BLOCK_FW_VERSION_LOW, 0x10);
    WriteBlockNumber(block, BLOCK_CH3_TYPE, 1);
    WriteBlockNumber(block, BLOCK_DEVICE_VARIANT, 7);
    return SimLogger(block);
}

}  // namespace

int main(int argc, char** argv) {
    std::string deviceId;
    int pullAtReport = 0;
    std::string pullOnRestart;
    FILE* stamps = nullptr;
    while (argc > 2 && argv[1][0] == '-') {
        if (std::strcmp(argv[1], "--device-id") == 0) {
            deviceId = argv[2];
        } else if (std::strcmp(argv[1], "--pull-at-report") == 0) {
            pullAtReport = std::atoi(argv[2]);
        } else if (std::strcmp(argv[1], "--pull-on-restart") == 0) {
            pullOnRestart = argv[2];
        } else if (std::strcmp(argv[1], "--stamps") == 0) {
            stamps = std::fopen(argv[2], "a");
            if (!stamps) {
                std::fprintf(stderr, "gadget logger: cannot open %s: %s\n", argv[2], std::strerror(errno));
                return 1;
            }
        } else {
            break;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc != 4 || deviceId.size() > BLOCK_DEVICE_ID.width || pullAtReport < 0) {
        std::fprintf(stderr,
                     "usage: e2e_gadget_logger [--device-id ID] [--pull-at-report N] [--pull-on-restart UDC-FILE] "
                     "[--stamps FILE] <hidg node> <UDC file> <controller>\n");
        return 2;
    }
    const std::string node = argv[1], udcFile = argv[2], controller = argv[3];
    const int fd = open(node.c_str(), O_RDWR);
    if (fd < 0) {
        std::fprintf(stderr, "gadget logger: cannot open %s: %s\n", node.c_str(), std::strerror(errno));
        return 1;
    }
    SimLogger logger = OutdatedNoiseLogger(deviceId);
    logger.faults.goAwayAtReport = pullAtReport;
    Report report{};
    for (;;) {
        const ssize_t got = read(fd, report.data(), report.size());
        if (got < 0) {
            // While the gadget is unbound the node refuses; wait for the plug.
            if (errno == EINTR || errno == ESHUTDOWN || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            std::fprintf(stderr, "gadget logger: read: %s\n", std::strerror(errno));
            return 1;
        }
        if (static_cast<size_t>(got) != report.size()) {
            std::fprintf(stderr, "gadget logger: a report of %zd bytes\n", got);
            continue;
        }
        Stamp(stamps, "in", report.data());
        const SimLogger::Reaction reaction = logger.Receive(report);
        if (reaction.answer) {
            Stamp(stamps, "out", reaction.answer->data());
            if (write(fd, reaction.answer->data(), reaction.answer->size()) < 0) {
                std::fprintf(stderr, "gadget logger: write: %s\n", std::strerror(errno));
            }
        }
        if (reaction.restart && !pullOnRestart.empty() && !WriteUdc(pullOnRestart, "")) {
            std::fprintf(stderr, "gadget logger: pulling the other logger failed\n");
        }
        if (reaction.restart || reaction.goAway) {
            WriteUdc(udcFile, "");
            if (reaction.goAway) continue;  // stays away until plugged by hand
            std::this_thread::sleep_for(logger.restartDelay);
            if (!WriteUdc(udcFile, controller)) std::fprintf(stderr, "gadget logger: plug failed\n");
        }
    }
}
