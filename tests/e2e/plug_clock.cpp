// Plugs a gadget logger (binds its gadget to a controller) and stamps, on
// CLOCK_MONOTONIC, what follows on the host's side: the bind, the hidraw
// node's appearance in /dev, the moment udev's rules have made it the
// user's group's (its group and mode), and udev's event for it. One line:
//
//   bind <s> node <s> <path> openable <s> event <s>
//
// Usage: e2e_plug_clock <gadget UDC file> <controller> <group id>
// Exits 1, with what it saw, when the node is not openable and announced
// within 10 s.

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool OpenableByGroup(const std::string& node, gid_t group) {
    struct stat st {};
    return stat(node.c_str(), &st) == 0 && st.st_gid == group && (st.st_mode & 0060) == 0060;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: e2e_plug_clock <gadget UDC file> <controller> <group id>\n");
        return 2;
    }
    const gid_t group = static_cast<gid_t>(std::atoi(argv[3]));
    const int notify = inotify_init1(IN_CLOEXEC);
    udev* context = udev_new();
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (notify < 0 || inotify_add_watch(notify, "/dev", IN_CREATE) < 0 || !monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        std::fprintf(stderr, "plug clock: cannot watch /dev and udev's events\n");
        return 1;
    }

    double bind = 0, node = 0, openable = 0, event = 0, announcedAt = 0;
    std::string path, announced;
    {
        const int udc = open(argv[1], O_WRONLY | O_CLOEXEC);
        const std::string controller = std::string(argv[2]) + "\n";
        bind = Now();
        if (udc < 0 || write(udc, controller.data(), controller.size()) < 0) {
            std::perror("plug clock: bind");
            return 1;
        }
        close(udc);
    }
    const double giveUp = bind + 10;
    while (!(node && openable && event)) {
        const double left = giveUp - Now();
        pollfd fds[2] = {{notify, POLLIN, 0}, {udev_monitor_get_fd(monitor), POLLIN, 0}};
        if (left <= 0 || poll(fds, 2, static_cast<int>(left * 1000) + 1) <= 0) {
            std::printf("bind %.6f node %.6f %s openable %.6f event %.6f (incomplete after 10 s)\n", bind, node,
                        path.empty() ? "-" : path.c_str(), openable, event);
            return 1;
        }
        const double at = Now();
        if (fds[0].revents & POLLIN) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = read(notify, buffer, sizeof buffer);
            for (ssize_t at_byte = 0; at_byte < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at_byte);
                if ((e->mask & IN_CREATE) && e->len && std::strncmp(e->name, "hidraw", 6) == 0 && path.empty()) {
                    node = at;
                    path = std::string("/dev/") + e->name;
                    // udev may have set the node up already; later changes
                    // come as attribute events.
                    inotify_add_watch(notify, path.c_str(), IN_ATTRIB);
                }
                at_byte += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
            if (!path.empty() && !openable && OpenableByGroup(path, group)) openable = Now();
        }
        if (fds[1].revents & POLLIN) {
            if (udev_device* device = udev_monitor_receive_device(monitor)) {
                const char* action = udev_device_get_action(device);
                const char* devnode = udev_device_get_devnode(device);
                if (action && devnode && std::strcmp(action, "add") == 0) {
                    announced = devnode;
                    announcedAt = at;
                }
                udev_device_unref(device);
            }
        }
        if (!event && !path.empty() && announced == path) event = announcedAt;
    }
    std::printf("bind %.6f node %.6f %s openable %.6f event %.6f\n", bind, node, path.c_str(), openable, event);
    udev_monitor_unref(monitor);
    udev_unref(context);
    return 0;
}
