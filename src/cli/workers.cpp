#include "cli/workers.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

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

std::vector<WorkerResult> RunWorkers(const std::string& program, const std::vector<std::vector<std::string>>& argvs) {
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
        if (posix_spawn(&r.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            r.pid = -1;
            results[i].status = 127;
            results[i].err = "the worker process could not be started\n";
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    for (size_t i = 0; i < argvs.size(); ++i) {
        Running& r = running[i];
        if (r.pid > 0) {
            int status = 0;
            while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
            }
            results[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        results[i].out = Drain(r.out);
        results[i].err += Drain(r.err);
    }
    return results;
}
