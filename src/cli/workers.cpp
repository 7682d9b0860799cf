#include "cli/workers.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <utility>

#include "cli/stop_requests.h"
#include "platform/waits.h"

extern char** environ;

namespace {

// Reads the whole of a memory file from its start, then closes it.
std::string Drain(int fd) {
    std::string text;
    if (fd < 0) return text;
    lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

}  // namespace

std::string OwnProgram() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::vector<WorkerResult> RunWorkers(const std::string& program, const std::vector<std::vector<std::string>>& argvs,
                                     const StopRequests* stop,
                                     const std::function<void(size_t, const WorkerResult&)>& ended,
                                     int handedOn) {
    struct Running {
        pid_t pid = -1;
        int out = -1, err = -1;
    };
    std::vector<Running> running(argvs.size());
    std::vector<WorkerResult> results(argvs.size());
    for (size_t i = 0; i < argvs.size(); ++i) {
        Running& r = running[i];
        r.out = memfd_create("worker-out", MFD_CLOEXEC);
        r.err = memfd_create("worker-err", MFD_CLOEXEC);
        std::vector<std::string> args = argvs[i];
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (r.out >= 0) posix_spawn_file_actions_adddup2(&actions, r.out, STDOUT_FILENO);
        if (r.err >= 0) posix_spawn_file_actions_adddup2(&actions, r.err, STDERR_FILENO);
        if (handedOn >= 0) posix_spawn_file_actions_adddup2(&actions, handedOn, WORKER_GUARD_FD);
        // A worker starts with the signals as a program started anew has
        // them; it takes its stop requests itself.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&r.pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
            r.pid = -1;
            results[i].status = 127;
            results[i].err = "the worker process could not be started\n";
            close(r.out);
            close(r.err);
            r.out = r.err = -1;
            if (ended) ended(i, results[i]);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    // Each worker is waited for; every stop request that comes meanwhile is
    // passed on to those still running.
    int stopsPassed = 0;
    for (;;) {
        bool running_any = false;
        for (size_t i = 0; i < argvs.size(); ++i) {
            Running& r = running[i];
            if (r.pid <= 0) continue;
            int status = 0;
            const pid_t gone = waitpid(r.pid, &status, WNOHANG);
            if (gone == 0 || (gone < 0 && errno == EINTR)) {
                running_any = true;
                continue;
            }
            if (gone > 0 && WIFSIGNALED(status)) {
                results[i].signal = WTERMSIG(status);
            } else if (gone > 0) {
                results[i].status = WEXITSTATUS(status);
            }
            r.pid = -1;
            results[i].out = Drain(std::exchange(r.out, -1));
            results[i].err += Drain(std::exchange(r.err, -1));
            if (ended) ended(i, results[i]);
        }
        if (!running_any) break;
        const int stops = stop ? stop->Count() : 0;
        if (stops > stopsPassed) {
            for (const Running& r : running) {
                for (int k = stopsPassed; k < stops && r.pid > 0; ++k) kill(r.pid, SIGTERM);
            }
            stopsPassed = stops;
        }
        // The workers' ends are looked for on a short period; a stop request
        // is passed on at once.
        WaitFor([&] { return stop && stop->Count() > stopsPassed; }, std::chrono::milliseconds(20));
    }
    return results;
}
