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
#include <atomic>
#include <thread>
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
                                     int handedOn, const std::vector<int>& progress, int profile) {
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
        if (i < progress.size() && progress[i] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, progress[i], WORKER_PROGRESS_FD);
        }
        if (profile >= 0) posix_spawn_file_actions_adddup2(&actions, profile, WORKER_PROFILE_FD);
        // A worker starts with the signals as a program started anew has
        // them; it takes its stop requests itself.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        if (const int error = posix_spawn(&r.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
            error != 0) {
            r.pid = -1;
            results[i].startError = error;
            close(r.out);
            close(r.err);
            r.out = r.err = -1;
            if (ended) ended(i, results[i]);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    // Each worker is watched by a thread of its own, which wakes this one as
    // soon as its worker has ended; every stop request that comes meanwhile
    // is passed on to those still running. The watcher does not reap: until
    // this thread has, the worker's process id cannot be another's, so a
    // stop passed on never reaches a stranger.
    std::vector<std::atomic<bool>> gone(argvs.size());
    std::atomic<size_t> goneCount{0};
    size_t told = 0;  // workers whose end has been handled
    std::vector<std::thread> watchers;
    for (size_t i = 0; i < argvs.size(); ++i) {
        if (running[i].pid <= 0) continue;
        watchers.emplace_back([pid = running[i].pid, &ended = gone[i], &goneCount] {
            siginfo_t info{};
            while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
            }
            ended.store(true);
            ++goneCount;
            NotifyWaiters();
        });
    }
    int stopsPassed = 0;
    for (;;) {
        bool runningAny = false;
        for (size_t i = 0; i < argvs.size(); ++i) {
            Running& r = running[i];
            if (r.pid <= 0) continue;
            if (!gone[i].load()) {
                runningAny = true;
                continue;
            }
            int status = 0;
            pid_t reaped;
            while ((reaped = waitpid(r.pid, &status, 0)) < 0 && errno == EINTR) {
            }
            if (reaped > 0 && WIFSIGNALED(status)) {
                results[i].signal = WTERMSIG(status);
            } else if (reaped > 0) {
                results[i].status = WEXITSTATUS(status);
            }
            r.pid = -1;
            results[i].out = Drain(std::exchange(r.out, -1));
            results[i].err += Drain(std::exchange(r.err, -1));
            ++told;
            if (ended) ended(i, results[i]);
        }
        if (!runningAny) break;
        const int stops = stop ? stop->Count() : 0;
        if (stops > stopsPassed) {
            // The count, not a signal per request: a worker that had the
            // same request itself (a signal to the whole process group)
            // counts it once.
            for (const Running& r : running) {
                if (r.pid > 0) ForwardStopRequests(r.pid, stops);
            }
            stopsPassed = stops;
        }
        // Runs on whichever thread notifies: it reads only atomics and copies.
        const auto changed = [stop, stopsPassed, told, &goneCount] {
            return (stop && stop->Count() > stopsPassed) || goneCount.load() > told;
        };
        WaitFor(changed, std::chrono::seconds(1));
    }
    for (std::thread& watcher : watchers) watcher.join();
    return results;
}
