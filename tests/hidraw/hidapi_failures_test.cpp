#include <gtest/gtest.h>
#include <hidapi/hidapi.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "hid/link_state.h"
#include "hid/reader_thread.h"
#include "hid/report_writer.h"
#include "hidraw/hidapi_access.h"
#include "support/manual_clock.h"

namespace {

// hidapi and a logger played through stand-ins for hidapi's calls: each
// call gives what the test set.
struct FakeDevice {
    static inline int initResult = 0;
    static inline int openErrno = 0;  // an opening fails with errno set to it
    static inline bool openFails = false;
    static inline int opens = 0;
    static inline std::atomic<int> writeResult = REPORT_SIZE;  // read on the writer's thread
    static inline int readResult = 0;
    static inline int readErrno = 0;  // a failed read leaves errno at it
    static inline int token = 0;
    static inline std::atomic<int> closes = 0;  // counted on the writer's thread too

    static int Init() { return initResult; }
    static int Exit() { return 0; }
    static hid_device* Open(const char*) {
        ++opens;
        if (!openFails) return reinterpret_cast<hid_device*>(&token);
        if (openErrno != 0) errno = openErrno;
        return nullptr;
    }
    static int Write(hid_device*, const unsigned char*, size_t) { return writeResult; }
    static int Read(hid_device*, unsigned char*, size_t, int) {
        if (readResult < 0 && readErrno != 0) errno = readErrno;
        return readResult;
    }
    static void Close(hid_device*) { ++closes; }

    static HidapiCalls Calls() { return {Init, Exit, Open, Write, Read, Close}; }
    static void Reset() {
        initResult = 0;
        openErrno = 0;
        openFails = false;
        opens = 0;
        writeResult = REPORT_SIZE;
        readResult = 0;
        readErrno = 0;
        closes = 0;
    }
};

class HidapiFailures : public ::testing::Test {
protected:
    void SetUp() override { FakeDevice::Reset(); }
};

// A file that stands for a logger's node.
class FakeNode {
public:
    FakeNode() : fd_(mkstemp(path_)) {}
    ~FakeNode() {
        if (fd_ >= 0) close(fd_);
        unlink(path_);
    }
    bool Made() const { return fd_ >= 0; }
    const char* Path() const { return path_; }

private:
    char path_[32] = "/tmp/hidraw-fake-XXXXXX";
    int fd_;
};

// A failed write is no unplug: the logger stays present (the link writes the
// report again); only a failed read, which is how hidraw reports an unplug,
// ends the handle, and not one that a signal cut short.
TEST_F(HidapiFailures, OnlyAFailedReadMarksTheLoggerGone) {
    const FakeNode fake;
    ASSERT_TRUE(fake.Made());
    const char* node = fake.Path();
    HidapiAccess access(FakeDevice::Calls());
    const HidHandle read = access.OpenForReading(node);
    const HidHandle write = access.OpenForWriting(node);
    ASSERT_NE(read, INVALID_HID_HANDLE);
    ASSERT_NE(write, INVALID_HID_HANDLE);
    const uint8_t report[REPORT_SIZE] = {0x01, 0x91, 0x06};

    FakeDevice::writeResult = -1;
    EXPECT_EQ(access.WriteReport(write, report).outcome, WriteOutcome::FailedAtOnce);
    EXPECT_TRUE(access.DeviceStillPresent(node));
    FakeDevice::writeResult = REPORT_SIZE;
    const WriteResult written = access.WriteReport(write, report);
    EXPECT_EQ(written.outcome, WriteOutcome::Completed);
    EXPECT_EQ(written.count, REPORT_SIZE);

    uint8_t into[REPORT_SIZE];
    uint32_t count = 0;
    FakeDevice::readResult = 0;
    EXPECT_EQ(access.WaitRead(read, into, count, 10), ReadOutcome::TimedOut);
    EXPECT_TRUE(access.DeviceStillPresent(node));
    // A wait cut short by a signal is a wait that ran out.
    FakeDevice::readResult = -1;
    FakeDevice::readErrno = EINTR;
    EXPECT_EQ(access.WaitRead(read, into, count, 10), ReadOutcome::TimedOut);
    EXPECT_TRUE(access.DeviceStillPresent(node));
    FakeDevice::readErrno = 0;
    EXPECT_EQ(access.WaitRead(read, into, count, 10), ReadOutcome::Completed);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(access.DeviceStillPresent(node));

    access.Close(read);
    access.Close(write);
}

// A write handle whose writes keep ending in errors (a wedged endpoint), the
// ones handed over without waiting included, tells so once they have failed
// for 3 s, two at least; the node is still there, so presence alone would
// never let go of the logger.
TEST_F(HidapiFailures, WritesThatKeepFailingAreToldAfterThreeSeconds) {
    using namespace std::chrono_literals;
    ManualClock clock;
    const FakeNode fake;
    ASSERT_TRUE(fake.Made());
    HidapiAccess access(FakeDevice::Calls());
    const HidHandle read = access.OpenForReading(fake.Path());
    const HidHandle write = access.OpenForWriting(fake.Path());
    ASSERT_NE(write, INVALID_HID_HANDLE);
    const uint8_t report[REPORT_SIZE] = {0x01, 0x91, 0x06};

    FakeDevice::writeResult = -1;
    EXPECT_EQ(access.WriteReportNoWait(write, report), 0);
    ASSERT_TRUE(WaitByTheWall([&] { return !access.WritePending(write); }));
    clock.Advance(3s);
    EXPECT_FALSE(access.WritesFailing(write));  // one failure is no run
    EXPECT_EQ(access.WriteReport(write, report).outcome, WriteOutcome::FailedAtOnce);
    EXPECT_TRUE(access.WritesFailing(write));
    EXPECT_FALSE(access.WritesFailing(read));
    EXPECT_TRUE(access.DeviceStillPresent(fake.Path()));

    access.Close(read);
    access.Close(write);
}

// Why a logger cannot be opened is kept for its path until an opening
// succeeds: a logger whose node is not the user's (no udev rule) is told
// from one that another program holds.
TEST_F(HidapiFailures, AFailedOpeningKeepsItsReasonUntilOneSucceeds) {
    HidapiAccess access(FakeDevice::Calls());
    FakeNode fakeNode, otherNode;
    ASSERT_TRUE(fakeNode.Made() && otherNode.Made());
    const std::string node = fakeNode.Path(), other = otherNode.Path();
    FakeDevice::openFails = true;
    const struct {
        const char* what;
        int openErrno;
        int kept;
    } cases[] = {
        {"not the user's", EACCES, EACCES},
        {"busy", EBUSY, EBUSY},
        // An errno left from before is not taken for the reason.
        {"no system error", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDevice::openErrno = c.openErrno;
        errno = EACCES;
        EXPECT_EQ(access.OpenForWriting(node), INVALID_HID_HANDLE);
        const std::optional<HidOpenError> error = access.LastOpenError(node);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->errorNumber, c.kept);
    }
    EXPECT_FALSE(access.LastOpenError(other).has_value());

    FakeDevice::openFails = false;
    const HidHandle handle = access.OpenForReading(node);
    EXPECT_NE(handle, INVALID_HID_HANDLE);
    EXPECT_FALSE(access.LastOpenError(node).has_value());
    access.Close(handle);
}

// udev's runtime folder of a test's own, for the node /dev/null stands for
// (a character device every machine has): its daemon's control socket when
// the daemon runs, and the node's record in its database once the daemon has
// finished with it.
class FakeUdev {
public:
    static constexpr const char* NODE = "/dev/null";
    FakeUdev() {
        char name[] = "/tmp/fake-udev-XXXXXX";
        root_ = mkdtemp(name);
        std::filesystem::create_directories(root_ + "/data");
    }
    ~FakeUdev() { std::filesystem::remove_all(root_); }
    const std::string& Root() const { return root_; }
    void DaemonRuns() { std::ofstream(root_ + "/control").flush(); }
    void Record(const std::string& lines) {
        struct stat node {};
        ASSERT_EQ(stat(NODE, &node), 0);
        std::ofstream(root_ + "/data/c" + std::to_string(major(node.st_rdev)) + ":" +
                      std::to_string(minor(node.st_rdev)))
            << lines;
    }

private:
    std::string root_;
};

// A node that refuses this user is told apart by what udev recorded of it
// and whether this user has a seat: without the rule's "uaccess" tag the
// rule is missing; with it, the node is the seat's user's, and a user with
// no seat (over SSH, in the background) is told that, not to install the
// rule; a node udev's daemon is still busy with may yet be given.
TEST_F(HidapiFailures, ANodeThatRefusesThisUserIsToldByItsUdevRecordAndTheSeat) {
    const char* const tagged = "I:1234\nE:ID_VENDOR_ID=2017\nG:uaccess\nG:seat\nQ:uaccess\nQ:seat\nV:1\n";
    const struct {
        const char* what;
        bool daemonRuns;
        const char* record;  // null: none
        bool seated;
        OpenRefusal told;
    } cases[] = {
        {"tagged, no seat", true, tagged, false, OpenRefusal::NotSeated},
        {"tagged on its last event only, no seat", true, "G:seat\nQ:uaccess\n", false, OpenRefusal::NotSeated},
        {"tagged, seated", true, tagged, true, OpenRefusal::NotPermitted},
        {"not tagged, no seat", true, "E:ID_VENDOR_ID=2017\nG:seat\nG:uaccess-like\n", false,
         OpenRefusal::NotPermitted},
        {"not tagged, seated", true, "E:ID_VENDOR_ID=2017\n", true, OpenRefusal::NotPermitted},
        {"udev not done with it", true, nullptr, false, OpenRefusal::NotYetSettled},
        {"no udev daemon", false, nullptr, false, OpenRefusal::NotPermitted},
    };
    FakeDevice::openFails = true;
    FakeDevice::openErrno = EACCES;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUdev udev;
        if (c.daemonRuns) udev.DaemonRuns();
        if (c.record) udev.Record(c.record);
        NodeRefusalSources sources{udev.Root(), c.seated ? +[] { return true; } : +[] { return false; }};
        HidapiAccess access(FakeDevice::Calls(), sources);
        EXPECT_EQ(access.OpenForReading(FakeUdev::NODE), INVALID_HID_HANDLE);
        EXPECT_EQ(access.OpenRefused(FakeUdev::NODE), c.told);
    }
}

// Whoever opens a logger locks its node: a second opener (another copy of
// the tool, a copy run with sudo) finds it held, as "busy", until the first
// has closed both its handles.
TEST_F(HidapiFailures, AnOpenLoggerIsHeldAgainstEveryOtherOpener) {
    FakeNode node;
    ASSERT_TRUE(node.Made());
    HidapiAccess first(FakeDevice::Calls());
    HidapiAccess second(FakeDevice::Calls());
    const HidHandle read = first.OpenForReading(node.Path());
    const HidHandle write = first.OpenForWriting(node.Path());
    ASSERT_NE(read, INVALID_HID_HANDLE);
    ASSERT_NE(write, INVALID_HID_HANDLE);

    EXPECT_EQ(second.OpenForReading(node.Path()), INVALID_HID_HANDLE);
    ASSERT_TRUE(second.LastOpenError(node.Path()).has_value());
    EXPECT_EQ(second.LastOpenError(node.Path())->errorNumber, EBUSY);

    first.Close(read);
    EXPECT_EQ(second.OpenForReading(node.Path()), INVALID_HID_HANDLE);  // the write handle still holds it
    first.Close(write);
    const HidHandle taken = second.OpenForReading(node.Path());
    EXPECT_NE(taken, INVALID_HID_HANDLE);
    second.Close(taken);
}

// A logger held by another program is said to be so only while that program
// holds it: a refusal left from an earlier look, or this process's own hold,
// is not another program's.
TEST_F(HidapiFailures, AnotherHolderIsBelievedOnlyWhileItHolds) {
    FakeNode node;
    ASSERT_TRUE(node.Made());
    HidapiAccess first(FakeDevice::Calls());
    HidapiAccess second(FakeDevice::Calls());
    const HidHandle read = first.OpenForReading(node.Path());
    ASSERT_NE(read, INVALID_HID_HANDLE);
    EXPECT_NE(first.OpenRefused(node.Path()), OpenRefusal::HeldElsewhere);
    EXPECT_EQ(second.OpenForReading(node.Path()), INVALID_HID_HANDLE);
    EXPECT_EQ(second.OpenRefused(node.Path()), OpenRefusal::HeldElsewhere);
    first.Close(read);
    EXPECT_NE(second.OpenRefused(node.Path()), OpenRefusal::HeldElsewhere);  // the refusal is still on record
    ASSERT_TRUE(second.LastOpenError(node.Path()).has_value());
}

// A node keeps its identity when udev sets its owner and mode after the plug.
TEST_F(HidapiFailures, ANodesModeChangeKeepsItsPlugIdentity) {
    FakeNode node;
    ASSERT_TRUE(node.Made());
    HidapiAccess access(FakeDevice::Calls());
    const std::string before = access.PlugIdentity(node.Path());
    ASSERT_FALSE(before.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // so that a change time would differ
    ASSERT_EQ(chmod(node.Path(), 0660), 0);
    EXPECT_EQ(access.PlugIdentity(node.Path()), before);
}

// hidapi's realisation with one logger, at a node the test made.
class OneNodeAccess : public HidapiAccess {
public:
    explicit OneNodeAccess(std::string node) : HidapiAccess(FakeDevice::Calls()), node_(std::move(node)) {}
    std::vector<std::string> EnumerateLoggers() override { return {node_}; }

private:
    const std::string node_;
};

// A reader that stops closes both of its devices, ends the writer and lets
// go of the node's lock: the logger is free for the next opener at once.
TEST_F(HidapiFailures, AStoppedReaderClosesTheLoggerAndLetsGoOfItsNode) {
    FakeNode node;
    ASSERT_TRUE(node.Made());
    OneNodeAccess access(node.Path());
    ResetLinkState();
    SetHidAccess(&access);
    ReaderThread reader;
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(WaitFor([] { return g_linkEvent.load() == LINK_OPENED; }, std::chrono::seconds(10)));
    reader.Stop();
    EXPECT_EQ(FakeDevice::closes, 2);
    EXPECT_EQ(ReportWriter::Running(), 0);
    HidapiAccess next(FakeDevice::Calls());
    const HidHandle taken = next.OpenForReading(node.Path());
    EXPECT_NE(taken, INVALID_HID_HANDLE);
    next.Close(taken);
    SetHidAccess(nullptr);
}

// hidapi that did not start is never called on: nothing is found, opened or
// present, and nothing fails harder than a missing logger would.
TEST_F(HidapiFailures, WithoutHidapiStartedNoLoggerIsFoundOrOpened) {
    const FakeNode fake;
    ASSERT_TRUE(fake.Made());
    FakeDevice::initResult = -1;
    HidapiAccess access(FakeDevice::Calls());
    EXPECT_FALSE(access.Initialised());
    EXPECT_TRUE(access.EnumerateLoggers().empty());
    EXPECT_EQ(access.OpenForReading(fake.Path()), INVALID_HID_HANDLE);
    EXPECT_EQ(access.OpenForWriting(fake.Path()), INVALID_HID_HANDLE);
    EXPECT_EQ(FakeDevice::opens, 0);
    EXPECT_FALSE(access.DeviceStillPresent(fake.Path()));
    const uint8_t report[REPORT_SIZE] = {0x01, 0x91, 0x06};
    EXPECT_EQ(access.WriteReport(1, report).outcome, WriteOutcome::FailedAtOnce);
    EXPECT_EQ(access.WriteReportNoWait(1, report), -1);
    uint8_t into[REPORT_SIZE];
    uint32_t count = 1;
    EXPECT_EQ(access.WaitRead(1, into, count, 10), ReadOutcome::Completed);
    EXPECT_EQ(count, 0u);
}

}  // namespace
