/*
 * Each case becomes an argv with "tool" as the program's name and is passed to TakeOptions with
 * one option bound to a folder string. The test then checks the reported error, the help and
 * version flags, and the folder's value. It also checks that argc and argv were compacted in place
 * to the arguments left for the toolkit, still ending in a null pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/window_command_line.h"

namespace {

struct Case {
    std::vector<std::string> args;
    // Expected argv entries after the program's name once the options are taken.
    std::vector<std::string> left;  // what the toolkit is given, after the program's name
    std::string folder;
    std::string error;
    bool help = false;
    bool version = false;
};

TEST(CommandLine, TheProgramsOptionsAreTakenAndTheToolkitsLeft) {
    const Case cases[] = {
        {{}, {}, "default", ""},
        {{"--firmware-dir", "/images"}, {}, "/images", ""},
        {{"--firmware-dir=/images", "-style", "Fusion"}, {"-style", "Fusion"}, "/images", ""},
        {{"--firmware-dir"}, {}, "default", "--firmware-dir needs a value"},
        {{"--firmware-dir="}, {}, "default", "--firmware-dir needs a value"},
        {{"--platform=offscreen", "-reverse"}, {"--platform=offscreen", "-reverse"}, "default", ""},
        {{"--firmware", "x"}, {"--firmware", "x"}, "default", "unknown option --firmware"},
        {{"--help", "--version"}, {}, "default", "", true, true},
        {{"-h"}, {}, "default", "", true},
    };
    for (const Case& c : cases) {
        // The strings live in storage and argv only points into them, so storage must outlive the
        // call.
        std::vector<std::string> storage = {"tool"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& arg : storage) argv.push_back(arg.data());
        // A null terminator as in a real argv; it must still follow the kept arguments afterwards.
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        // Stays "default" when the option is absent or has no value, as in the bare and empty "="
        // cases.
        std::string folder = "default";
        const TakenOptions taken = TakeOptions(argc, argv.data(), {{"--firmware-dir", &folder}});
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(taken.error, c.error);
        EXPECT_EQ(taken.help, c.help);
        EXPECT_EQ(taken.version, c.version);
        EXPECT_EQ(folder, c.folder);
        // Only the program's name plus the left-over arguments remain counted.
        ASSERT_EQ(argc, static_cast<int>(c.left.size()) + 1);
        for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(argv[i + 1], c.left[i]);
        EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
    }
}

}  // namespace
