/*
 * Runs TracedAccess over a simulated bus and reads back the trace file it writes. TraceFile gives
 * each test a fresh temporary file and turns each line into its bare event once the process id is
 * checked. One test follows a dialog from the two openings through a block read to the close.
 * Another checks the word a refused opening is traced with, and a third checks that an unopenable
 * trace path is named in the error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hid/traced_access.h"
#include "support/dialog_rig.h"

namespace {

struct TraceFile {
    TraceFile() {
        char name[] = "/tmp/link-trace-XXXXXX";
        const int fd = mkstemp(name);
        // mkstemp creates the file and fills in the XXXXXX; only the path is kept, for
        // TracedAccess::Open and for reading back.
        close(fd);
        path = name;
    }
    ~TraceFile() { unlink(path.c_str()); }
    // The events of the lines, without their stamps.
    std::vector<std::string> Events() const {
        std::ifstream in(path);
        std::vector<std::string> events;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string seconds, pid, event;
            fields >> seconds >> pid;
            // After the stamp and the pid, the rest of the line, minus its leading spaces, is the
            // event, so events of several words stay whole.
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
    // Two openings come first, then nine request-and-answer pairs of the block read.
    ASSERT_GE(events.size(), 2u + 2 * 9);
    // "open <path> read|write <handle> <milliseconds it took>"
    std::string open, node, direction, readHandle, writeHandle;
    double took = -1;
    // took starts at -1, so the check below fails if the duration field is missing.
    std::istringstream(events[0]) >> open >> node >> direction >> readHandle >> took;
    EXPECT_EQ(open + ' ' + node + ' ' + direction, "open " + path + " read");
    EXPECT_GE(took, 0.0);
    std::istringstream(events[1]) >> open >> node >> direction >> writeHandle >> took;
    EXPECT_EQ(open + ' ' + node + ' ' + direction, "open " + path + " write");
    // Each request of the block, then its answer: the order the time between
    // them is told from.
    for (size_t i = 2; i < 2 + 2 * 9; i += 2) {
        EXPECT_EQ(events[i], "write " + writeHandle + " 91");
        EXPECT_EQ(events[i + 1], "read " + readHandle + " 91");
    }
    EXPECT_NE(std::find(events.begin(), events.end(), "close " + readHandle), events.end());
}

// A node the rule gives to the seat's user, refused to a user with no seat,
// has a word of its own: the rule is there, the seat is not this user's.
TEST(TracedAccess, SaysWhyAnOpeningWasRefused) {
    // The same refused node is tried with and without a seat, and only the traced word is expected
    // to differ.
    for (const bool seated : {true, false}) {
        SCOPED_TRACE(seated ? "rule missing" : "no seat");
        TraceFile trace;
        SimBus bus;
        SimLogger notTheUsers;
        notTheUsers.faults.openable = false;
        notTheUsers.faults.permitted = false;
        notTheUsers.faults.seated = seated;
        const int id = bus.Plug(notTheUsers);
        std::string error;
        std::unique_ptr<TracedAccess> traced = TracedAccess::Open(bus, trace.path, error);
        ASSERT_TRUE(traced) << error;
        EXPECT_EQ(traced->OpenForReading(bus.Path(id)), INVALID_HID_HANDLE);
        const std::vector<std::string> events = trace.Events();
        ASSERT_EQ(events.size(), 1u);
        const std::string word = seated ? "not-permitted" : "not-seated";
        // rfind at position 0 is a starts-with test, so the text after the word is not checked.
        EXPECT_EQ(events[0].rfind("refused " + bus.Path(id) + " read " + word + " ", 0), 0u) << events[0];
    }
}

TEST(TracedAccess, ATraceThatCannotBeOpenedIsSaidSo) {
    SimBus bus;
    std::string error;
    EXPECT_FALSE(TracedAccess::Open(bus, "/nonexistent-folder/trace", error));
    EXPECT_NE(error.find("/nonexistent-folder/trace"), std::string::npos);
}

}  // namespace
