#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <streambuf>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_status.h"
#include "platform/local_time.h"
#include "platform/named_mutex.h"
#include "sim/sim_bus.h"
#include "sim/sim_loggers_text.h"
#include "sim/stand_in_images.h"

// An output stream another thread may look at while the tool writes it.
class SharedText : public std::streambuf {
public:
    std::string Text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) xsputn(reinterpret_cast<const char*>(&c), 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(mutex_);
        text_.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

// The command-line tool run in this process over a simulated bus: what it
// printed and its exit status.
class CliRig {
public:
    explicit CliRig(const std::string& loggers = "") {
        SetNamedMutexScope("cli-test-" + std::to_string(getpid()));
        InstallStandInImages();
        PlugFromText(bus, loggers);
        char folder[] = "/tmp/cli-test-XXXXXX";
        folder_ = mkdtemp(folder) ? folder : "/tmp";
    }
    ~CliRig() {
        std::system(("rm -rf " + folder_).c_str());
        SetNamedMutexScope("");
    }

    int Run(std::initializer_list<std::string> args) { return Run(std::vector<std::string>(args)); }
    int Run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"datalogger-cli"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<const char*> argv;
        for (const std::string& a : all) argv.push_back(a.c_str());
        out.str("");
        err.str("");
        CliContext context{bus, out, err};
        context.stop = &stop;
        context.workerProgram = workerProgram;
        context.inFd = inFd;
        context.terminal = terminal;
        context.loadFirmware = loadFirmware;
        return RunCli(static_cast<int>(argv.size()), argv.data(), context);
    }

    // A file in the rig's folder holding `text`; its path.
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    SimBus bus;
    std::ostringstream out, err;
    StopRequests stop;
    // What --all starts for each logger; empty: the tool's own program.
    std::string workerProgram;
    // Where a profile given as "-" is read from.
    int inFd = 0;
    // Standard error taken for a terminal.
    bool terminal = false;
    // How the run loads its firmware images; unset: the stand-ins stay.
    std::function<std::vector<std::string>(const std::string& given)> loadFirmware;

private:
    std::string folder_;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `bytes` into the file `path`; its SHA-256 as sha256sum gives it.
inline std::string WrittenSha256(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string sum(64, ' ');
    if (FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r")) {
        sum.resize(std::fread(sum.data(), 1, sum.size(), pipe));
        pclose(pipe);
    }
    return sum;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
