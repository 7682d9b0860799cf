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

namespace {

// sd_bus_open_system's address when the environment names none.
constexpr char DEFAULT_SYSTEM_BUS[] = "unix:path=/run/dbus/system_bus_socket";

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

int InhibitThroughLogind(std::string_view who, std::string_view why) { return InhibitSleep(who, why); }

std::atomic<SleepInhibitor> g_inhibitor{InhibitThroughLogind};

uint64_t MicrosecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<uint64_t>(left) : 0;
}

// The system bus, connecting in the background: the handshake and the
// daemon's Hello run as the first call is waited for, within its time.
Bus OpenSystemBus(uint64_t timeoutUsec) {
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0) return nullptr;
    Bus bus(raw);
    // As sd_bus_open_system finds it, so that a test may point it elsewhere.
    const char* address = secure_getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (sd_bus_set_address(bus.get(), address && *address ? address : DEFAULT_SYSTEM_BUS) < 0 ||
        sd_bus_set_bus_client(bus.get(), 1) < 0 || sd_bus_set_method_call_timeout(bus.get(), timeoutUsec) < 0 ||
        sd_bus_start(bus.get()) < 0) {
        return nullptr;
    }
    return bus;
}

struct Answer {
    bool came = false;
    int fd = -1;  // our own copy of the lock's descriptor
};

int OnInhibitAnswer(sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    Answer& answer = *static_cast<Answer*>(userdata);
    answer.came = true;
    int fd = -1;
    if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "h", &fd) > 0) {
        // The message owns its descriptor and closes it when it goes.
        answer.fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    return 0;
}

// One Inhibit call, waited for until `deadline` at most. -1 when refused, not
// answered in time, or the bus failed.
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

    // A time-out of 0 would be sd-bus's default of 25 s.
    const uint64_t timeout = MicrosecondsLeft(deadline);
    if (timeout == 0) return -1;
    Answer answer;
    sd_bus_slot* rawSlot = nullptr;
    if (sd_bus_call_async(bus, &rawSlot, call.get(), OnInhibitAnswer, &answer, timeout) < 0) {
        return -1;
    }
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
    return answer.fd;
}

}  // namespace

int InhibitSleep(std::string_view who, std::string_view why, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    Bus bus = OpenSystemBus(static_cast<uint64_t>(std::chrono::microseconds(limit).count()));
    if (!bus) return -1;
    const int fd = Inhibit(bus.get(), WHAT_WITH_LID, who, why, deadline);
    if (fd >= 0) return fd;
    return Inhibit(bus.get(), WHAT, who, why, deadline);
}

void SetSleepInhibitor(SleepInhibitor inhibitor) {
    g_inhibitor.store(inhibitor ? inhibitor : InhibitThroughLogind, std::memory_order_release);
}

void SleepHold::Take(std::string_view who, std::string_view why) {
    if (Held()) return;
    // Asked without the mutex, so that a Release() elsewhere never waits on
    // the bus.
    const int fd = g_inhibitor.load(std::memory_order_acquire)(who, why);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

void SleepHold::Release() {
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        fd = fd_;
        fd_ = -1;
    }
    if (fd >= 0) close(fd);
}

bool SleepHold::Held() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}
