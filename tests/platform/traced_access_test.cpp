/*
 * Checks that TracedAccess, opened over a SimBus with a trace file path, writes one line per event
 * to that file: each opening, each block report written or read, each close, and each refused
 * opening with its reason. TraceFile makes an empty temporary file and then reads it back as bare
 * event texts. While reading, it checks that every line carries this process's id. The tests drive
 * a DialogRig over the traced access until the link opens, and then compare the order and handles
 * of the traced events.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/traced_access.h"
#include "support/dialog_rig.h"

namespace {

struct TraceFile {
    TraceFile() {
        // mkstemp replaces the six X's in place, so the name must be a writable array rather than
        // a string literal.
        char name[] = "/tmp/link-trace-XXXXXX";
        const int fd = mkstemp(name);
        // Only the name is kept, and the descriptor is closed, so TracedAccess opens the file
        // itself.
        close(fd);
        path = name;
    }
    ~TraceFile() { unlink(path.c_str()); }
    // The events of the lines, without their stamps.
    std::vector<std::string> Events() const {
        std::ifstream in(path);
        std::vector<std::string> events;
        for (std::string line; std::getline(in, line);) {
            // Blank lines and lines starting with '#' carry no event and are skipped.
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string seconds, pid, event;
            fields >> seconds >> pid;
            // std::ws drops the spaces after the pid, so the event keeps its own inner spaces, as
            // in "open <path> read <handle>".
            std::getline(fields >> std::ws, event);
            EXPECT_EQ(pid, std::to_string(getpid())) << line;
            events.push_back(event);
        }
        return events;
    }
    std::string path;
};

TEST(TracedAccess, TracesTheOpeningsAndEveryReportOfABlockRead) {
    TraceFile trace;
    SimBus bus;
    const int id = bus.Plug();
    std::string error;
    {
        std::unique_ptr<TracedAccess> traced = TracedAccess::Open(bus, trace.path, error);
        ASSERT_TRUE(traced) << error;
        DialogRig rig(*traced);
        rig.Tick();
        ASSERT_TRUE(rig.AwaitLinkEvent(LINK_OPENED));
        rig.Tick();
    }
    const std::string path = bus.Path(id);
    const std::vector<std::string> events = trace.Events();
    // There must be at least the two openings and nine request/answer pairs, 2 + 2 * 9 = 20
    // events.
    ASSERT_GE(events.size(), 2u + 2 * 9);
    // rfind(prefix, 0) == 0 is a starts-with test; the line ends in a handle not known beforehand.
    EXPECT_EQ(events[0].rfind("open " + path + " read ", 0), 0u) << events[0];
    EXPECT_EQ(events[1].rfind("open " + path + " write ", 0), 0u) << events[1];
    // The handle is the last space-separated word of the opening line.
    const std::string readHandle = events[0].substr(events[0].rfind(' ') + 1);
    const std::string writeHandle = events[1].substr(events[1].rfind(' ') + 1);
    // Each request of the block, then its answer: the order the time between
    // them is told from.
    for (size_t i = 2; i < 2 + 2 * 9; i += 2) {
        EXPECT_EQ(events[i], "write " + writeHandle + " 91");
        EXPECT_EQ(events[i + 1], "read " + readHandle + " 91");
    }
    EXPECT_NE(std::find(events.begin(), events.end(), "close " + readHandle), events.end());
}

// A logger that refuses opening gives an invalid handle, and the trace holds that single refusal
// with path, direction and reason, with no opening.
TEST(TracedAccess, SaysWhyAnOpeningWasRefused) {
    TraceFile trace;
    SimBus bus;
    SimLogger notTheUsers;
    notTheUsers.faults.openable = false;
    notTheUsers.faults.permitted = false;
    const int id = bus.Plug(notTheUsers);
    std::string error;
    std::unique_ptr<TracedAccess> traced = TracedAccess::Open(bus, trace.path, error);
    ASSERT_TRUE(traced) << error;
    EXPECT_EQ(traced->OpenForReading(bus.Path(id)), INVALID_HID_HANDLE);
    EXPECT_EQ(trace.Events(), std::vector<std::string>{"refused " + bus.Path(id) + " read not-permitted"});
}

TEST(TracedAccess, ATraceThatCannotBeOpenedIsSaidSo) {
    SimBus bus;
    std::string error;
    // With the trace's folder missing, Open yields no object, and the error names the path.
    EXPECT_FALSE(TracedAccess::Open(bus, "/nonexistent-folder/trace", error));
    EXPECT_NE(error.find("/nonexistent-folder/trace"), std::string::npos);
}

}  // namespace
