#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/dialog_front_end.h"
#include "app/usb_app.h"
#include "dialog/usb_dlg.h"
#include "hid/link_state.h"
#include "platform/named_mutex.h"
#include "support/dialog_rig.h"

extern char** environ;

namespace {

const std::u16string CONFIG_RUNNING =
    u"The configuration tool is already running!Please do not run it again";
const std::u16string CALIB_RUNNING =
    u"The calibration tool is already running!To run the configuration tool, close the calibration tool!";

// The scope of this test process's names, apart from any real tool and from
// other tests running at the same time.
const std::string TEST_SCOPE = "guard-test-" + std::to_string(getpid());

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    return env;
}

// The environment with `name` set to `value`, or removed when it is null.
std::vector<std::string> EnvironmentWith(const std::string& name, const char* value) {
    std::vector<std::string> env;
    for (const std::string& entry : CurrentEnvironment()) {
        if (entry.rfind(name + "=", 0) != 0) env.push_back(entry);
    }
    if (value) env.push_back(name + "=" + value);
    return env;
}

// Another process of this user holding (or probing) one named mutex until it
// is released or killed; by default with this process's environment.
class OtherProcess {
public:
    explicit OtherProcess(const std::string& name, std::vector<std::string> env = CurrentEnvironment()) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = NAMED_MUTEX_HOLDER;
        std::string scope = TEST_SCOPE;
        char* argv[] = {program.data(), const_cast<char*>(name.c_str()), scope.data(), nullptr};
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        answer_ = ReadLine();
    }
    ~OtherProcess() { End(); }

    // "held", "exists" or "failed"; empty when the process did not answer.
    const std::string& Answer() const { return answer_; }

    void End() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
        Reap();
    }
    void Crash() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        End();
    }

private:
    std::string ReadLine() {
        std::string line;
        pollfd p{stdout_, POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) == 1 && read(stdout_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void Reap() {
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (stdout_ >= 0) close(stdout_);
        stdout_ = -1;
    }

    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    std::string answer_;
};

// What another copy of the tool finds when it starts.
std::string ConfigurationNameSeen() { return OtherProcess(CONFIG_MUTEX_NAME).Answer(); }

size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// A front end whose modal run is whatever the test does meanwhile.
class FakeFrontEnd : public DialogFrontEnd {
public:
    TimerHost& Timer() override { return timer; }
    void DoModal(CUSBDlg& dlg) override {
        ++runs;
        if (initialise) dlg.OnInitDialog();
        if (whileOpen) whileOpen();
    }
    LoopTimerHost timer;
    int runs = 0;
    bool initialise = false;
    std::function<void()> whileOpen;
};

// A bus that asks, when the dialog going away interrupts its reader, what a
// second copy of the tool would find.
class ProbingBus : public SimBus {
public:
    void InterruptReads() override {
        seenWhileStopping = ConfigurationNameSeen();
        SimBus::InterruptReads();
    }
    std::string seenWhileStopping;
};

class StartUpGuard : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/guard-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
        SetNamedMutexScope(TEST_SCOPE);
    }
    void TearDown() override {
        std::system(("rm -rf " + folder_).c_str());
        SetNamedMutexScope("");
    }
    std::string folder_;
    RecordedMessages messages;
    FakeFrontEnd frontEnd;
    SimBus noLoggers;
    CUSBApp app;
};

TEST_F(StartUpGuard, RefusesBesideAnotherToolWithItsMessageAndLeaksNothing) {
    struct Case {
        std::vector<std::string> held;
        std::u16string message;
        // Refused because of the calibration tool: "_Configuration_" stays
        // ours until the refused copy has gone.
        bool keepsConfigurationName;
    };
    const Case cases[] = {
        {{CONFIG_MUTEX_NAME}, CONFIG_RUNNING, false},
        {{CALIB_MUTEX_NAME}, CALIB_RUNNING, true},
        // The first check comes first: one message only.
        {{CONFIG_MUTEX_NAME, CALIB_MUTEX_NAME}, CONFIG_RUNNING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.size());
        const size_t atStart = OpenDescriptors();
        std::vector<std::unique_ptr<OtherProcess>> others;
        for (const std::string& name : c.held) {
            others.push_back(std::make_unique<OtherProcess>(name));
            ASSERT_EQ(others.back()->Answer(), "held");
        }
        messages.Clear();
        const size_t descriptors = OpenDescriptors();
        EXPECT_FALSE(app.InitInstance(frontEnd, noLoggers));
        EXPECT_EQ(messages.Texts(), std::vector<std::u16string>{c.message});
        EXPECT_EQ(frontEnd.runs, 0);
        EXPECT_EQ(OpenDescriptors(), descriptors + (c.keepsConfigurationName ? 1 : 0));
        others.clear();
        EXPECT_EQ(ConfigurationNameSeen(), c.keepsConfigurationName ? "exists" : "held");
        // The refused copy keeps nothing after it has gone.
        app = CUSBApp();
        EXPECT_EQ(OpenDescriptors(), atStart);
        EXPECT_EQ(ConfigurationNameSeen(), "held");
    }
}

TEST_F(StartUpGuard, HoldsItsNameWhileOpenAndLeavesNoCalibrationNameBehind) {
    std::string configSeen, calibSeen;
    frontEnd.whileOpen = [&] {
        configSeen = ConfigurationNameSeen();
        calibSeen = OtherProcess(CALIB_MUTEX_NAME).Answer();
    };
    EXPECT_FALSE(app.InitInstance(frontEnd, noLoggers));
    EXPECT_EQ(frontEnd.runs, 1);
    EXPECT_EQ(configSeen, "exists");
    EXPECT_EQ(calibSeen, "held");
    EXPECT_TRUE(messages.Texts().empty());
    // Closed: the next copy starts, while this process still runs.
    EXPECT_EQ(ConfigurationNameSeen(), "held");
}

// The dialog's reader may be talking to the logger until the dialog has gone;
// a second copy must not take the logger over before then.
TEST_F(StartUpGuard, LetsGoOfItsNameOnlyAfterTheDialogHasStoppedItsReader) {
    ProbingBus bus;
    FakeLocalClock clock;
    SetLocalClock(&clock);
    bus.Plug();
    frontEnd.initialise = true;
    frontEnd.whileOpen = [] {
        ASSERT_TRUE(WaitFor([] { return g_linkEvent.load() == LINK_OPENED; },
                                      std::chrono::seconds(10)));
    };
    EXPECT_FALSE(app.InitInstance(frontEnd, bus));
    EXPECT_EQ(bus.seenWhileStopping, "exists");
    EXPECT_EQ(ConfigurationNameSeen(), "held");
    SetLocalClock(nullptr);
}

TEST_F(StartUpGuard, AMovedNameIsHeldUntilItsLastOwnerLetsGo) {
    NamedMutex first = NamedMutex::Create(CONFIG_MUTEX_NAME);
    ASSERT_TRUE(first.Held());
    NamedMutex second = std::move(first);
    first.Release();  // moved from: holds nothing any more
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(ConfigurationNameSeen(), "exists");
    NamedMutex third = NamedMutex::Create(CONFIG_MUTEX_NAME);
    EXPECT_FALSE(third.Held());
    EXPECT_TRUE(third.AlreadyExists());
    third = std::move(second);
    EXPECT_EQ(ConfigurationNameSeen(), "exists");
    third = NamedMutex();
    EXPECT_EQ(ConfigurationNameSeen(), "held");
}

TEST_F(StartUpGuard, AToolThatCrashedLeavesNothingHeld) {
    OtherProcess crashed(CONFIG_MUTEX_NAME);
    ASSERT_EQ(crashed.Answer(), "held");
    crashed.Crash();
    EXPECT_FALSE(app.InitInstance(frontEnd, noLoggers));
    EXPECT_EQ(frontEnd.runs, 1);
    EXPECT_TRUE(messages.Texts().empty());
}

// `sudo` drops $XDG_RUNTIME_DIR, and a session can have another one: the
// guard is the user's whatever the environment says.
TEST_F(StartUpGuard, ACopyWithAnotherEnvironmentStillMeetsTheGuard) {
    const std::vector<std::vector<std::string>> environments = {
        EnvironmentWith("XDG_RUNTIME_DIR", nullptr),
        EnvironmentWith("XDG_RUNTIME_DIR", "/tmp"),
        EnvironmentWith("HOME", "/nonexistent"),
    };
    NamedMutex ours = NamedMutex::Create(CONFIG_MUTEX_NAME);
    ASSERT_TRUE(ours.Held());
    for (const auto& env : environments) {
        EXPECT_EQ(OtherProcess(CONFIG_MUTEX_NAME, env).Answer(), "exists");
    }
    ours.Release();
    OtherProcess other(CONFIG_MUTEX_NAME, environments[0]);
    ASSERT_EQ(other.Answer(), "held");
    EXPECT_FALSE(app.InitInstance(frontEnd, noLoggers));
    EXPECT_EQ(messages.Texts(), std::vector<std::u16string>{CONFIG_RUNNING});
}

// Files that an older tool, or another user, left where the names used to
// live block nothing: the names are no files.
TEST_F(StartUpGuard, LeftOverFilesOfAnotherOwnerDoNotBlockTheNextStart) {
    const std::string fallback = "/tmp/datalogger-config-" + std::to_string(getuid());
    const bool madeFallback = std::filesystem::create_directory(fallback);
    if (madeFallback) chmod(fallback.c_str(), 0700);  // as the tool makes it
    for (const std::string& folder : {folder_, fallback}) {
        for (const char* name : {CONFIG_MUTEX_NAME, CALIB_MUTEX_NAME}) {
            const std::string path = folder + "/" + name;
            const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0);
            if (fd >= 0) {
                (void)!fchown(fd, 65534, 65534);
                close(fd);
            }
        }
    }
    EXPECT_FALSE(app.InitInstance(frontEnd, noLoggers));
    EXPECT_EQ(frontEnd.runs, 1);
    EXPECT_TRUE(messages.Texts().empty());
    if (madeFallback) std::filesystem::remove_all(fallback);
}

// A folder in /tmp is anyone's to make first: one another user made where
// the guard once lived keeps nothing from starting.
TEST_F(StartUpGuard, AFolderInTmpMadeByAnotherUserBlocksNothing) {
    const uid_t owner = GuardOwner("", getuid(), std::getenv("SUDO_UID"));
    const std::string taken = "/tmp/datalogger-config-" + std::to_string(owner);
    if (!std::filesystem::create_directory(taken)) GTEST_SKIP() << taken << " is there already";
    // Another user's, or, where this test may not give it away, open to all.
    if (getuid() != 0 || chown(taken.c_str(), 65534, 65534) != 0) chmod(taken.c_str(), 0777);
    EXPECT_FALSE(app.InitInstance(frontEnd, noLoggers));
    EXPECT_EQ(frontEnd.runs, 1);
    EXPECT_TRUE(messages.Texts().empty());
    std::filesystem::remove_all(taken);
}

// Where a user's guard lives: a folder no other user can make first, never
// a name in /tmp, no symlink of the user's followed on the way to it.
TEST(GuardFolder, IsOneNoOtherUserCanMakeFirst) {
    // Root tries it for a user it acts for, as under sudo; a user for itself.
    const uid_t user = getuid() == 0 ? 4242 : getuid();
    // The folders `path` leads through under `base`, each made the user's,
    // the last with `mode`.
    const auto own = [user](const std::string& base, const std::string& path, mode_t mode) {
        std::string at = base;
        for (const auto& step : std::filesystem::path(path)) {
            at.append("/").append(step.string());
            std::filesystem::create_directory(at);
            chmod(at.c_str(), at == base + "/" + path ? mode : 0700);
            if (getuid() == 0) (void)!chown(at.c_str(), user, user);
        }
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& base)> setUp;
        std::string home;      // under the base folder, or absolute
        std::string expected;  // under the base folder; empty: none
    };
    const Case cases[] = {
        {"logind's folder of the user", [&](const std::string& b) { own(b + "/run-user", std::to_string(user), 0700); },
         "home", "run-user/" + std::to_string(user)},
        {"no session: the home's state folder, made", nullptr, "home", "home/.local/state/datalogger-config"},
        {"the state folder the user made", [&](const std::string& b) { own(b, "home/.local/state/datalogger-config", 0700); },
         "home", "home/.local/state/datalogger-config"},
        {"a state folder others may read", [&](const std::string& b) { own(b, "home/.local/state/datalogger-config", 0755); },
         "home", ""},
        {"a symlink of the user's on the way", [&](const std::string& b) {
             own(b, "elsewhere", 0700);
             std::filesystem::create_directory_symlink(b + "/elsewhere", b + "/home/.local");
         },
         "home", ""},
        {"no home of its own: /", nullptr, "/", ""},
        {"no home at all", nullptr, "/nonexistent", ""},
        {"no home, a unit's runtime folder", [&](const std::string& b) { own(b, "unit", 0755); }, "/nonexistent",
         "unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char folder[] = "/tmp/guard-folder-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string base = folder;
        own(base, "home", 0700);
        std::filesystem::create_directory(base + "/run-user");
        if (c.setUp) c.setUp(base);
        GuardPlaces places;
        places.userRuntime = base + "/run-user";
        places.run = base + "/run";
        places.unitRuntime = base + "/unit";
        places.home = c.home.starts_with('/') ? c.home : base + "/" + c.home;
        int error = 0;
        std::string problem;
        const int fd = OpenGuardFolder(user, places, error, problem);
        if (c.expected.empty()) {
            EXPECT_LT(fd, 0);
            EXPECT_TRUE(error != 0 || !problem.empty());
            EXPECT_FALSE(std::filesystem::exists(base + "/elsewhere/state"));
        } else {
            ASSERT_GE(fd, 0) << std::strerror(error) << problem;
            struct stat opened {}, expected {};
            ASSERT_EQ(fstat(fd, &opened), 0);
            ASSERT_EQ(lstat((base + "/" + c.expected).c_str(), &expected), 0);
            EXPECT_EQ(opened.st_ino, expected.st_ino);
            EXPECT_EQ(opened.st_uid, user);
            close(fd);
        }
        // A service's account is told how to give it a folder.
        if (c.home.starts_with('/') && c.expected.empty()) {
            EXPECT_NE(problem.find("has no home folder of its own to keep its guard in (" + c.home +
                                   "); a systemd unit gives it " + base + "/unit with RuntimeDirectory=unit"),
                      std::string::npos)
                << problem;
        }
        std::filesystem::remove_all(base);
    }
}

// Root's guard lives under /run, which only root can write.
TEST(GuardFolder, RootsIsUnderRun) {
    if (getuid() != 0) GTEST_SKIP() << "only root's own folders are root's";
    char folder[] = "/tmp/guard-folder-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    GuardPlaces places;
    places.userRuntime = std::string(folder) + "/run-user";
    places.run = folder;
    int error = 0;
    std::string problem;
    const int fd = OpenGuardFolder(0, places, error, problem);
    ASSERT_GE(fd, 0) << std::strerror(error);
    struct stat opened {}, run {};
    EXPECT_EQ(fstat(fd, &opened), 0);
    EXPECT_EQ(stat(folder, &run), 0);
    EXPECT_EQ(opened.st_ino, run.st_ino);
    close(fd);
    chmod(folder, 0777);  // anyone's to write: no guard of root's
    EXPECT_LT(OpenGuardFolder(0, places, error, problem), 0);
    rmdir(folder);
}

// The names are the login user's: a copy started with sudo meets the user's
// own, and the environment decides it for root alone.
TEST(GuardOwner, IsTheLoginUserThenSudosUserForRootThenTheProcesssOwn) {
    const struct {
        const char* loginUid;
        uid_t uid;
        const char* sudoUid;
        uid_t owner;
    } cases[] = {
        {"1000\n", 1000, nullptr, 1000},     // the user at the desktop
        {"1000\n", 0, nullptr, 1000},        // sudo keeps the login uid
        {"1000", 0, "1001", 1000},           // and the login uid wins over SUDO_UID
        {"4294967295", 0, "1000", 1000},     // root without a login: the user sudo acts for
        {"4294967295", 1000, "0", 1000},     // a user's SUDO_UID decides nothing
        {"4294967295", 0, "x", 0},           // nor does a SUDO_UID that is no number
        {"", 0, nullptr, 0},                 // no login uid to read
        {"0", 0, "1000", 0},                 // root logged in as root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.loginUid) + " " + std::to_string(c.uid) + " " + (c.sudoUid ? c.sudoUid : "-"));
        EXPECT_EQ(GuardOwner(c.loginUid, c.uid, c.sudoUid), c.owner);
    }
}

// A copy that is refused can say which program holds the name.
TEST_F(StartUpGuard, ARefusedCopyNamesTheHolder) {
    OtherProcess other(CONFIG_MUTEX_NAME);
    ASSERT_EQ(other.Answer(), "held");
    const NamedMutex refused = NamedMutex::Create(CONFIG_MUTEX_NAME);
    EXPECT_TRUE(refused.AlreadyExists());
    // By its whole name, not the kernel's 15 characters of it.
    EXPECT_TRUE(refused.HolderName().starts_with("named_mutex_holder (process ")) << refused.HolderName();
}

// A name that can be neither taken nor found held is no proof that no other
// copy runs: the start is refused, and the user is told why.
TEST_F(StartUpGuard, AGuardThatCannotBeTakenRefusesTheStartAndSaysWhy) {
    SetNamedMutexScope(std::string(300, 'x'));  // a name too long for any key
    EXPECT_FALSE(app.InitInstance(frontEnd, noLoggers));
    EXPECT_EQ(frontEnd.runs, 0);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::u16string>{u"The configuration tool cannot tell whether another copy of it is "
                                          u"already running (File name too long), so it does not start."});
}

}  // namespace
