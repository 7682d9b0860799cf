// The lock that keeps the machine awake while a logger takes its image,
// asked through sd-bus of a D-Bus daemon of the test's own, where a stand-in
// login manager answers in logind's place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8.h"
#include "support/upgrade_rig.h"
#include "support/manual_clock.h"
#include "support/wait_driven_clock.h"

extern char** environ;

namespace {

constexpr size_t BLOCK_READS = 9;   // the parameter block in chunks of 58
constexpr size_t IMAGE_BLOCKS = 1043;
const std::string WITH_LID = "sleep:shutdown:idle:handle-lid-switch";
const std::string WITHOUT_LID = "sleep:shutdown:idle";
const std::u16string INTERRUPTED = u"Upgrade interrupted. Please ensure the device is properly connected!";

// A dbus-daemon of the test's own on a socket in a fresh folder, anyone on it
// allowed anything.
class PrivateBus {
public:
    PrivateBus() {
        char folder[] = "/tmp/sleep-hold-bus-XXXXXX";
        if (!mkdtemp(folder)) return;  // no address: the test fails
        folder_ = folder;
        const std::string config = folder_ + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <listen>unix:path=" + folder_ + "/socket</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Its own complaints (it cannot raise its descriptor limit here) are
        // no word of the program's.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string configArg = "--config-file=" + config;
        const char* argv[] = {"dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile", "--print-address", nullptr};
        const int spawned =
            posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        missing_ = spawned == ENOENT;
        if (spawned != 0) pid_ = -1;
        // The daemon prints its address once it listens.
        char c;
        while (spawned == 0 && read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(out[0]);
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Missing() const { return missing_; }
    const std::string& Address() const { return address_; }

private:
    std::string folder_;
    pid_t pid_ = -1;
    bool missing_ = false;
    std::string address_;
};

// The system bus the program asks is `address` while this lives.
class SystemBusAt {
public:
    explicit SystemBusAt(const std::string& address) { setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1); }
    ~SystemBusAt() { unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }
};

// A service on the test's bus that hands out locks: an object at `path` with
// `vtable`, under `name`, answered on a thread of its own. It keeps each call
// and reads the probe (here: how many upgrade reports the logger has
// received) at each call and as the last lock is let go.
template <class Call>
class StandInService {
public:
    StandInService(const std::string& address, const char* name, const char* path, const char* interface,
                   const sd_bus_vtable* vtable) {
        sd_bus* raw = nullptr;
        EXPECT_GE(sd_bus_new(&raw), 0);
        bus_ = raw;
        EXPECT_GE(sd_bus_set_address(bus_, address.c_str()), 0);
        EXPECT_GE(sd_bus_set_bus_client(bus_, 1), 0);
        EXPECT_GE(sd_bus_start(bus_), 0);
        EXPECT_GE(sd_bus_add_object_vtable(bus_, nullptr, path, interface, vtable, this), 0);
        EXPECT_GE(sd_bus_request_name(bus_, name, 0), 0);
    }
    virtual ~StandInService() {
        StopServing();
        sd_bus_close_unref(bus_);
    }
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    std::vector<Call> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The probe as the last lock handed out was let go.
    std::optional<size_t> Released() {
        std::lock_guard lock(mutex_);
        return released_;
    }

protected:
    size_t Probe() const { return probe_ ? probe_() : 0; }
    void StopServing() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // Called by the derived class once it is whole.
    void Serve() {
        thread_ = std::thread([this] {
            while (!stop_) {
                const int processed = sd_bus_process(bus_, nullptr);
                if (processed < 0) break;
                // A short sleep, so that the destructor is not kept waiting.
                if (processed == 0) sd_bus_wait(bus_, 50'000);
            }
        });
    }

    sd_bus* bus_ = nullptr;
    std::mutex mutex_;
    std::function<size_t()> probe_;
    std::vector<Call> calls_;
    std::optional<size_t> released_;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct LoginCall {
    std::string what, who, why, mode;
    size_t probed;
};

struct PortalCall {
    std::string window;
    uint32_t flags;
    std::string reason;
    size_t probed;
};

// logind as far as the lock goes: Inhibit hands out the write end of a pipe,
// as logind hands out a FIFO's, and the lock is let go when every copy of
// that end is closed and the read end meets its end.
class StandInLogin : public StandInService<LoginCall> {
public:
    using Call = LoginCall;

    explicit StandInLogin(const std::string& address)
        : StandInService(address, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", VTABLE) {
        Serve();
    }
    ~StandInLogin() override {
        // No watcher is added once the stand-in's thread has ended.
        StopServing();
        for (std::thread& watcher : watchers_) watcher.join();
    }

    // Starts afresh: no calls, nothing released, the lid switch refused or not.
    void Reset(bool refuseLid, std::function<size_t()> probe) {
        std::lock_guard lock(mutex_);
        refuseLid_ = refuseLid;
        probe_ = std::move(probe);
        calls_.clear();
        released_.reset();
    }

private:
    static int OnInhibit(sd_bus_message* message, void* userdata, sd_bus_error* error) {
        auto& self = *static_cast<StandInLogin*>(userdata);
        const char *what, *who, *why, *mode;
        const int read = sd_bus_message_read(message, "ssss", &what, &who, &why, &mode);
        if (read < 0) return read;
        std::unique_lock lock(self.mutex_);
        self.calls_.push_back({what, who, why, mode, self.Probe()});
        if (self.refuseLid_ && std::strstr(what, "handle-lid-switch")) {
            return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "not for this session");
        }
        lock.unlock();
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
        self.watchers_.emplace_back([&self, readEnd = ends[0]] {
            char c;
            ssize_t n;
            do n = ::read(readEnd, &c, 1);
            while (n > 0 || (n < 0 && errno == EINTR));
            close(readEnd);
            std::lock_guard released(self.mutex_);
            self.released_ = self.Probe();
        });
        const int replied = sd_bus_reply_method_return(message, "h", ends[1]);
        close(ends[1]);
        return replied;
    }

    static constexpr sd_bus_vtable VTABLE[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    std::vector<std::thread> watchers_;  // the stand-in's thread alone adds to it
    bool refuseLid_ = false;
};

// The desktop portal as far as its Inhibit goes: the lock lasts until the
// caller's connection goes, which the bus daemon tells as the caller's name
// losing its owner.
class StandInPortal : public StandInService<PortalCall> {
public:
    using Call = PortalCall;

    StandInPortal(const std::string& address, std::function<size_t()> probe)
        : StandInService(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                         "org.freedesktop.portal.Inhibit", VTABLE) {
        probe_ = std::move(probe);
        EXPECT_GE(sd_bus_match_signal(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, this),
                  0);
        Serve();
    }

private:
    static int OnInhibit(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<StandInPortal*>(userdata);
        const char* window = nullptr;
        uint32_t flags = 0;
        int read = sd_bus_message_read(message, "su", &window, &flags);
        if (read < 0) return read;
        std::string reason;
        if ((read = sd_bus_message_enter_container(message, 'a', "{sv}")) < 0) return read;
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* key = nullptr;
            if ((read = sd_bus_message_read(message, "s", &key)) < 0) return read;
            const char* text = nullptr;
            if (std::strcmp(key, "reason") == 0) {
                if ((read = sd_bus_message_read(message, "v", "s", &text)) < 0) return read;
                reason = text;
            } else if ((read = sd_bus_message_skip(message, "v")) < 0) {
                return read;
            }
            sd_bus_message_exit_container(message);
        }
        sd_bus_message_exit_container(message);
        {
            std::lock_guard lock(self.mutex_);
            self.calls_.push_back({window, flags, reason, self.Probe()});
            self.caller_ = sd_bus_message_get_sender(message);
        }
        return sd_bus_reply_method_return(message, "o", "/org/freedesktop/portal/desktop/request/1_1/t");
    }

    static int OnOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<StandInPortal*>(userdata);
        const char *name, *before, *after;
        if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0) return 0;
        std::lock_guard lock(self.mutex_);
        if (name == self.caller_ && *after == '\0') self.released_ = self.Probe();
        return 0;
    }

    static constexpr sd_bus_vtable VTABLE[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "sua{sv}", "o", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    std::string caller_;
};

// The session bus the program asks is `address` while this lives.
class SessionBusAt {
public:
    explicit SessionBusAt(const std::string& address) { setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1); }
    ~SessionBusAt() { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
};

TEST(SleepHold, HeldFromBeforeTheFirstBlockUntilTheUpgradeEnds) {
    PrivateBus dbus;
    if (dbus.Missing()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    ASSERT_FALSE(dbus.Address().empty());
    SystemBusAt systemBus(dbus.Address());
    SessionBusAt sessionBus("unix:path=/nonexistent/session_bus_socket");
    StandInLogin login(dbus.Address());

    struct Case {
        const char* what;
        bool refuseLid;
        const char16_t* name;  // nullptr: as the logger has it; empty: none
        std::function<void(SimLogger&)> fault;
        const char16_t* message;             // shown as the upgrade ends; nullptr: none
        std::optional<size_t> releasedAfter;  // upgrade reports the logger had then
        bool waitsOutTheTool = false;         // on a program clock that moves when all wait
    };
    const Case cases[] = {
        {"the image installed", false, u"Kühlraum 3", [](SimLogger&) {}, nullptr, IMAGE_BLOCKS + 2},
        {"a block refused", false, nullptr, [](SimLogger& l) { l.faults.refuseImageReport = 20; },
         u"升级操作被拒绝!", 21},
        {"the lid refused, then the logger lost", true, nullptr,
         [](SimLogger& l) { l.faults.goAwayAtReport = BLOCK_READS + 30; }, INTERRUPTED.c_str(), std::nullopt},
        {"the logger silent for 30 s", false, nullptr,
         [](SimLogger& l) {
             l.faults.silentFromReport = BLOCK_READS + 30;
             l.faults.silentAnswers = -1;
         },
         INTERRUPTED.c_str(), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::optional<WaitDrivenClock> clock;
            if (c.waitsOutTheTool) clock.emplace();
            DialogRig rig;
            SimLogger logger = LoggerWith(0x5010, 1);
            c.fault(logger);
            const int id = PlugForUpgrade(rig, logger);
            login.Reset(c.refuseLid, [&rig, id] { return UpgradeReports(rig.bus.Received(id)).size(); });
            if (c.name) rig.form().SetWindowText(IDC_DEVICE_NAME, c.name);
            const std::u16string shownAs =
                rig.Text(IDC_DEVICE_NAME).empty() ? rig.Text(IDC_DEVICE_ID) : rig.Text(IDC_DEVICE_NAME);
            ASSERT_FALSE(shownAs.empty());

            rig.Click(IDC_CONFIGURE);
            // Let go while the dialog lives on, not only with it.
            // The stand-in learns of the release on a thread of its own,
            // which takes no part in the program's clock.
            ASSERT_TRUE(rig.TickUntil(
                [&] { return login.Released().has_value() || (c.message && !rig.messages.Texts().empty()); },
                std::chrono::minutes(1)));
            ASSERT_TRUE(WaitByTheWall([&] { return login.Released().has_value(); }));
            if (c.releasedAfter) {
                EXPECT_EQ(login.Released(), c.releasedAfter);
            }
            if (c.message) {
                ASSERT_TRUE(rig.TickUntil([&] { return !rig.messages.Texts().empty(); }));
                EXPECT_EQ(rig.messages.Texts(), std::vector<std::u16string>{c.message});
            }

            const std::vector<StandInLogin::Call> calls = login.Calls();
            ASSERT_EQ(calls.size(), c.refuseLid ? 2u : 1u);
            EXPECT_EQ(calls.front().what, WITH_LID);
            EXPECT_EQ(calls.back().what, c.refuseLid ? WITHOUT_LID : WITH_LID);
            for (const StandInLogin::Call& call : calls) {
                EXPECT_EQ(call.probed, 0u) << "taken after an image block had gone";
                EXPECT_EQ(call.mode, "block");
                EXPECT_EQ(call.who, "Datalogger Configuration Tool");
                EXPECT_NE(call.why.find(ToUtf8(shownAs)), std::string::npos) << call.why;
            }
            // The probe reads the rig: none after it is gone.
            login.Reset(false, nullptr);
        }
    }
}

// Where no lock can be had, the image goes all the same and nobody is told.
void ExpectUpgradeWithoutWord() {
    testing::internal::CaptureStderr();
    {
        DialogRig rig;
        PlugForUpgrade(rig, LoggerWith(0x5010, 1));
        rig.Click(IDC_CONFIGURE);
        EXPECT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }, std::chrono::seconds(20)));
        EXPECT_TRUE(rig.messages.Texts().empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SleepHold, NoSystemBus) {
    SystemBusAt systemBus("unix:path=/nonexistent/system_bus_socket");
    SessionBusAt sessionBus("unix:path=/nonexistent/session_bus_socket");
    ExpectUpgradeWithoutWord();
}

TEST(SleepHold, NoLoginManagerOnTheBus) {
    PrivateBus dbus;
    if (dbus.Missing()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    ASSERT_FALSE(dbus.Address().empty());
    // Nor a desktop portal: the same bus stands for the session's.
    SystemBusAt systemBus(dbus.Address());
    SessionBusAt sessionBus(dbus.Address());
    ExpectUpgradeWithoutWord();
}

// The desktop is asked to hold off logout and suspend from before the first
// block until the restart has gone.
TEST(SleepHold, TheDesktopHoldsOffLogoutWhileTheImageIsSent) {
    PrivateBus dbus;
    if (dbus.Missing()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    ASSERT_FALSE(dbus.Address().empty());
    SystemBusAt systemBus("unix:path=/nonexistent/system_bus_socket");
    SessionBusAt sessionBus(dbus.Address());
    DialogRig rig;
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, 1));
    rig.form().SetWindowText(IDC_DEVICE_NAME, u"Kühlraum 3");
    {
        StandInPortal portal(dbus.Address(), [&rig, id] { return UpgradeReports(rig.bus.Received(id)).size(); });
        rig.Click(IDC_CONFIGURE);
        ASSERT_TRUE(rig.TickUntil([&] { return portal.Released().has_value(); }, std::chrono::seconds(20)));
        EXPECT_EQ(portal.Released(), IMAGE_BLOCKS + 2);
        const std::vector<StandInPortal::Call> calls = portal.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, "");
        EXPECT_EQ(calls[0].flags, 1u | 4u) << "logout and suspend";
        EXPECT_EQ(calls[0].probed, 0u) << "taken after an image block had gone";
        EXPECT_NE(calls[0].reason.find("Kühlraum 3"), std::string::npos) << calls[0].reason;
    }
}

}  // namespace
