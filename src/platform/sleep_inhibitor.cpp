#include "platform/sleep_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

// sd_bus_open_system's address when the environment names none.
constexpr char DEFAULT_SYSTEM_BUS[] = "unix:path=/run/dbus/system_bus_socket";

// The portal's Inhibit flags: logout (1) and suspend (4).
constexpr uint32_t PORTAL_LOGOUT_AND_SUSPEND = 1 | 4;

// The high-level locks every session may take, and the lid switch's, which
// logind grants only to some (an active local session, by default polkit's).
constexpr char WHAT_WITH_LID[] = "sleep:shutdown:idle:handle-lid-switch";
constexpr char WHAT[] = "sleep:shutdown:idle";

struct BusDeleter {
    // Without a flush: a flush waits for the daemon with no limit, and
    // nothing sent here is left to deliver once the answer has come.
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;

struct SlotDeleter {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using Slot = std::unique_ptr<sd_bus_slot, SlotDeleter>;

struct MessageDeleter {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

using Clock = std::chrono::steady_clock;

InhibitorLocks InhibitThroughTheBuses(std::string_view who, std::string_view why) {
    return {InhibitSleep(who, why), InhibitLogout(why)};
}

std::atomic<SleepInhibitor> g_inhibitor{InhibitThroughTheBuses};

uint64_t MicrosecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<uint64_t>(left) : 0;
}

// A bus, connecting in the background: the handshake and the daemon's Hello
// run as the first call is waited for, within its time.
Bus OpenBus(const std::string& address, uint64_t timeoutUsec) {
    sd_bus* raw = nullptr;
    if (address.empty() || sd_bus_new(&raw) < 0) return nullptr;
    Bus bus(raw);
    if (sd_bus_set_address(bus.get(), address.c_str()) < 0 || sd_bus_set_bus_client(bus.get(), 1) < 0 ||
        sd_bus_set_method_call_timeout(bus.get(), timeoutUsec) < 0 || sd_bus_start(bus.get()) < 0) {
        return nullptr;
    }
    return bus;
}

// As sd_bus_open_system and sd_bus_open_user find them, so that a test may
// point them elsewhere; empty when the user's runtime folder is not known.
std::string SystemBusAddress() {
    const char* address = secure_getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address && *address ? address : DEFAULT_SYSTEM_BUS;
}
std::string SessionBusAddress() {
    if (const char* address = secure_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? std::string("unix:path=") + runtime + "/bus" : std::string();
}

struct Answer {
    bool came = false;
    Message reply;  // the answer, unless it was an error
};

int OnAnswer(sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    Answer& answer = *static_cast<Answer*>(userdata);
    answer.came = true;
    if (!sd_bus_message_is_method_error(reply, nullptr)) answer.reply.reset(sd_bus_message_ref(reply));
    return 0;
}

// Sends `call` and waits for its answer until `deadline` at most. Null when
// refused, not answered in time, or the bus failed.
Message Call(sd_bus* bus, sd_bus_message* call, Clock::time_point deadline) {
    // A time-out of 0 would be sd-bus's default of 25 s.
    const uint64_t timeout = MicrosecondsLeft(deadline);
    if (timeout == 0) return nullptr;
    Answer answer;
    sd_bus_slot* rawSlot = nullptr;
    if (sd_bus_call_async(bus, &rawSlot, call, OnAnswer, &answer, timeout) < 0) return nullptr;
    // Gone before `answer` is, so that no late answer reaches it.
    Slot slot(rawSlot);
    while (!answer.came) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) break;  // the connection failed or was refused
        if (processed > 0) continue;
        const uint64_t left = MicrosecondsLeft(deadline);
        if (left == 0) break;
        const int waited = sd_bus_wait(bus, left);
        if (waited < 0 && waited != -EINTR) break;
    }
    return std::move(answer.reply);
}

// One Inhibit call of logind's. -1 when refused, not answered in time, or
// the bus failed.
int Inhibit(sd_bus* bus, const char* what, std::string_view who, std::string_view why,
            Clock::time_point deadline) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, "org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit") < 0) {
        return -1;
    }
    Message call(raw);
    const std::string whoText(who);
    const std::string whyText(why);
    if (sd_bus_message_append(call.get(), "ssss", what, whoText.c_str(), whyText.c_str(), "block") < 0) return -1;
    const Message reply = Call(bus, call.get(), deadline);
    int fd = -1;
    if (!reply || sd_bus_message_read(reply.get(), "h", &fd) <= 0) return -1;
    // The message owns its descriptor and closes it when it goes.
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

}  // namespace

int InhibitSleep(std::string_view who, std::string_view why, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    Bus bus = OpenBus(SystemBusAddress(), static_cast<uint64_t>(std::chrono::microseconds(limit).count()));
    if (!bus) return -1;
    const int fd = Inhibit(bus.get(), WHAT_WITH_LID, who, why, deadline);
    if (fd >= 0) return fd;
    return Inhibit(bus.get(), WHAT, who, why, deadline);
}

int InhibitLogout(std::string_view why, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    Bus bus = OpenBus(SessionBusAddress(), static_cast<uint64_t>(std::chrono::microseconds(limit).count()));
    if (!bus) return -1;
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &raw, "org.freedesktop.portal.Desktop",
                                       "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit",
                                       "Inhibit") < 0) {
        return -1;
    }
    Message call(raw);
    // A portal that does not run is not started for this: on a session
    // without a desktop there is no logout to hold off.
    const std::string whyText(why);
    if (sd_bus_message_set_auto_start(call.get(), 0) < 0 ||
        sd_bus_message_append(call.get(), "sua{sv}", "", PORTAL_LOGOUT_AND_SUSPEND, 1, "reason", "s",
                              whyText.c_str()) < 0) {
        return -1;
    }
    if (!Call(bus.get(), call.get(), deadline)) return -1;
    // The connection's own descriptor goes with the bus; this copy keeps
    // the connection, and with it the lock, until it is closed.
    return fcntl(sd_bus_get_fd(bus.get()), F_DUPFD_CLOEXEC, 3);
}

void SetSleepInhibitor(SleepInhibitor inhibitor) {
    g_inhibitor.store(inhibitor ? inhibitor : InhibitThroughTheBuses, std::memory_order_release);
}

void SleepHold::Take(std::string_view who, std::string_view why) {
    if (Held()) return;
    // Asked without the mutex, so that a Release() elsewhere never waits on
    // the bus.
    const InhibitorLocks taken = g_inhibitor.load(std::memory_order_acquire)(who, why);
    std::lock_guard lock(mutex_);
    for (auto [held, fd] : {std::pair{&locks_.sleep, taken.sleep}, std::pair{&locks_.logout, taken.logout}}) {
        if (fd < 0) continue;
        if (*held >= 0) {
            close(fd);
        } else {
            *held = fd;
        }
    }
}

void SleepHold::Release() {
    InhibitorLocks locks;
    {
        std::lock_guard lock(mutex_);
        locks = std::exchange(locks_, InhibitorLocks{});
    }
    if (locks.sleep >= 0) close(locks.sleep);
    if (locks.logout >= 0) close(locks.logout);
}

bool SleepHold::Held() const {
    std::lock_guard lock(mutex_);
    return locks_.sleep >= 0 || locks_.logout >= 0;
}
