// Where the time of each plug goes, from three records of the same plugs on
// the same monotonic clock: the plug clock's lines (bind, node, openable,
// udev's event), the tool's link trace (DATALOGGER_TRACE) and the gadget
// logger's stamps. For each plug: from the bind to the node, to udev's
// event, to the link opened and to the parameter block read; the tool's own
// share (from the node's being openable to its call to open it, and its time
// between an answer and its next report), the kernel's opening of the node,
// the gadget logger's share and the bus's (the rest of the block read); and
// whether the tool met the node before it was the user's. Prints the median and 95th percentile of each over the plugs.
//
// Usage: e2e_plug_figures <plug clock lines> <link trace> <gadget stamps>
// Exits 1 when a plug has no opening or no block read in the trace.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char BLOCK_READ[] = "91";

struct Plug {
    double bind = 0, node = 0, openable = 0, event = 0;
    std::string path;
};

struct Traced {
    double at = 0;
    // "open /dev/hidraw0 read 3 51.2": subject, detail, last, and the
    // milliseconds an opening took
    std::string event, subject, detail, last;
    double tookMs = 0;
};

struct Stamp {
    double at = 0;
    std::string direction, code;
};

std::vector<Plug> ReadPlugs(const char* file) {
    std::ifstream in(file);
    std::vector<Plug> plugs;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        Plug p;
        std::string w;
        f >> w >> p.bind >> w >> p.node >> p.path >> w >> p.openable >> w >> p.event;
        if (f) plugs.push_back(p);
    }
    return plugs;
}

std::vector<Traced> ReadTrace(const char* file) {
    std::ifstream in(file);
    std::vector<Traced> trace;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        Traced t;
        std::string pid;
        f >> t.at >> pid >> t.event >> t.subject >> t.detail >> t.last >> t.tookMs;
        trace.push_back(t);
    }
    return trace;
}

std::vector<Stamp> ReadStamps(const char* file) {
    std::ifstream in(file);
    std::vector<Stamp> stamps;
    for (Stamp s; in >> s.at >> s.direction >> s.code;) stamps.push_back(s);
    return stamps;
}

struct Figures {
    std::vector<double> node, event, opened, loaded, toolOpening, toolExchange, tool, kernelOpening, gadget, bus;
    int rootOnly = 0;
};

std::string MedianAndP95(std::vector<double> ms) {
    if (ms.empty()) return "-";
    std::sort(ms.begin(), ms.end());
    const auto rank = [&](double p) { return ms[static_cast<size_t>(std::ceil(p * static_cast<double>(ms.size()))) - 1]; };
    char text[64];
    std::snprintf(text, sizeof text, "%7.1f / %7.1f", rank(0.5), rank(0.95));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: e2e_plug_figures <plug clock lines> <link trace> <gadget stamps>\n");
        return 2;
    }
    const std::vector<Plug> plugs = ReadPlugs(argv[1]);
    const std::vector<Traced> trace = ReadTrace(argv[2]);
    const std::vector<Stamp> stamps = ReadStamps(argv[3]);
    Figures f;
    int incomplete = 0;
    for (size_t i = 0; i < plugs.size(); ++i) {
        const Plug& p = plugs[i];
        const double end = i + 1 < plugs.size() ? plugs[i + 1].bind : std::numeric_limits<double>::max();
        // The opening for reading, then for writing, each as it began and
        // as it ended: the time between them is the tool's, the time inside
        // them the kernel's.
        double readBegan = 0, readEnded = 0, opened = 0, openings = 0, loaded = 0, exchangeGaps = 0, last = 0;
        bool refusedFirst = false;
        std::string readHandle, writeHandle;
        for (const Traced& t : trace) {
            if (t.at < p.bind || t.at >= end) continue;
            if (!opened) {
                if (t.event == "refused" && t.subject == p.path && t.last == "not-permitted" && readHandle.empty()) {
                    refusedFirst = true;
                } else if (t.event == "open" && t.subject == p.path && t.detail == "read") {
                    readHandle = t.last;
                    readBegan = t.at;
                    readEnded = t.at + t.tookMs / 1000;
                } else if (t.event == "open" && t.subject == p.path && t.detail == "write" && !readHandle.empty()) {
                    writeHandle = t.last;
                    opened = last = t.at + t.tookMs / 1000;
                    openings = (readEnded - readBegan) + t.tookMs / 1000;
                }
                continue;
            }
            // The block is read in requests answered one by one; the first
            // other report ends it.
            if (t.event == "write" && t.subject == writeHandle) {
                if (t.detail != BLOCK_READ) break;
                exchangeGaps += t.at - last;
            } else if (t.event == "read" && t.subject == readHandle && t.detail == BLOCK_READ) {
                loaded = last = t.at;
            }
        }
        if (!opened || !loaded) {
            std::printf("plug %zu at %s: %s\n", i + 1, p.path.c_str(), opened ? "no block read traced" : "no opening traced");
            ++incomplete;
            continue;
        }
        double gadget = 0, in = 0;
        for (const Stamp& s : stamps) {
            if (s.at < opened || s.at > loaded || s.code != BLOCK_READ) continue;
            if (s.direction == "in") in = s.at;
            if (s.direction == "out" && in) gadget += s.at - std::exchange(in, 0.0);
        }
        const auto ms = [](double seconds) { return seconds * 1000; };
        f.node.push_back(ms(p.node - p.bind));
        f.event.push_back(ms(p.event - p.bind));
        f.opened.push_back(ms(opened - p.bind));
        f.loaded.push_back(ms(loaded - p.bind));
        const double toolOpening = opened - openings - p.openable;
        f.toolOpening.push_back(ms(toolOpening));
        f.toolExchange.push_back(ms(exchangeGaps));
        f.tool.push_back(ms(toolOpening + exchangeGaps));
        f.kernelOpening.push_back(ms(openings));
        f.gadget.push_back(ms(gadget));
        f.bus.push_back(ms(loaded - opened - exchangeGaps - gadget));
        f.rootOnly += refusedFirst;
    }
    std::printf("plug to loaded over %zu plugs, in ms, median / 95th percentile:\n", plugs.size());
    std::printf("  from the bind to the node                  %s\n", MedianAndP95(f.node).c_str());
    std::printf("  from the bind to udev's event              %s\n", MedianAndP95(f.event).c_str());
    std::printf("  from the bind to the link opened           %s\n", MedianAndP95(f.opened).c_str());
    std::printf("  from the bind to the block read            %s\n", MedianAndP95(f.loaded).c_str());
    std::printf("  the tool's own share                       %s\n", MedianAndP95(f.tool).c_str());
    std::printf("    the node openable to its opening         %s\n", MedianAndP95(f.toolOpening).c_str());
    std::printf("    between an answer and its next report    %s\n", MedianAndP95(f.toolExchange).c_str());
    std::printf("  inside the calls that open the node        %s\n", MedianAndP95(f.kernelOpening).c_str());
    std::printf("  the block read: the bus's waits            %s\n", MedianAndP95(f.bus).c_str());
    std::printf("  the block read: the gadget logger's share  %s\n", MedianAndP95(f.gadget).c_str());
    std::printf("the tool met the node before it was the user's at %d of %zu plugs\n", f.rootOnly, plugs.size());
    return incomplete ? 1 : 0;
}
