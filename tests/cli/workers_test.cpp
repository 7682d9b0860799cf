// Workers of --all: each one's end is told as it comes, with all it wrote,
// and how it ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/workers.h"

namespace {

TEST(Workers, EachEndIsToldAsItComesWithWhatTheWorkerWrote) {
    char folder[] = "/tmp/workers-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string mark = std::string(folder) + "/first-told";
    // The second worker waits (up to a generous limit) for the mark the first
    // worker's end makes: it can see it only if that end is told while it
    // still runs. The third is killed by a signal, the fourth crashes.
    const std::vector<std::vector<std::string>> argvs = {
        {"-c", "echo first; echo said >&2"},
        {"-c", "for i in $(seq 1000); do [ -e " + mark + " ] && { echo second; exit 0; }; sleep 0.01; done; exit 1"},
        {"-c", "kill -KILL $$"},
        {"-c", "exit 5"},
    };
    std::vector<size_t> order;
    const std::vector<WorkerResult> results =
        RunWorkers("/bin/sh", argvs, nullptr, [&](size_t i, const WorkerResult& result) {
            order.push_back(i);
            if (i == 0) {
                EXPECT_EQ(result.out, "first\n");
                EXPECT_EQ(result.err, "said\n");
                std::ofstream{mark};
            }
        });
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(results[1].status, 0) << "the first end was told only after the second worker had ended";
    EXPECT_EQ(results[1].out, "second\n");
    EXPECT_EQ(results[2].signal, SIGKILL);
    EXPECT_EQ(results[3].status, 5);
    EXPECT_EQ(results[3].signal, 0);
    std::remove(mark.c_str());
    rmdir(folder);
}

}  // namespace
