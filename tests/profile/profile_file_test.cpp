/*
 * Tests WriteProfileFile and ReadProfile on the real file system, each test in a fresh temporary
 * directory that is removed afterwards. A written file gets mode 0600 even when it replaces a file
 * readable by others, and nothing else is left in the directory. Reading it back gives equal JSON
 * and records the path as the source. A FIFO or device is written in place. Each failure reads
 * "path: cannot be written/read: " followed by the system's reason, and files over 1 MiB are
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile/profile_file.h"

namespace {

class ProfileFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "profile-XXXXXX").string();
        // mkdtemp writes the directory's name into the string's own buffer, and nullptr means no
        // directory was made.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dir;
};

// The password is a secret: the file is its owner's alone, also where a
// readable file stood before, and nothing is left beside it.
TEST_F(ProfileFile, IsWrittenWholeForItsOwnerOnlyAndReadBack) {
    const std::string path = dir + "/logger.json";
    // An older file with mode 0644 stands at the path, so the test shows that its mode is not
    // carried over.
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), 0644);
    Profile profile;
    profile.Set(*FindProfileSetting("pdf_password"), u"Abcd1234");
    profile.Set(*FindProfileSetting("export_csv"), false);

    ASSERT_EQ(WriteProfileFile(path, profile), "");

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().filename());
    // Exactly one entry shows that no temporary or backup file is left beside the profile.
    EXPECT_EQ(files, std::vector<std::string>{"logger.json"});
    const ParsedProfile read = ReadProfile(path);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.profile.source, path);
    EXPECT_EQ(ProfileToJson(read.profile), ProfileToJson(profile));
}

// A pipe (or /dev/stdout, or a device) named as the file is written to as
// it is, never replaced by a file of the same name.
TEST_F(ProfileFile, WhatIsNotAFileIsWrittenInPlace) {
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening the read end with O_NONBLOCK returns at once and gives the FIFO a reader, so the
    // writer's opening of the write end does not wait or fail.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Profile profile;
    profile.Set(*FindProfileSetting("export_csv"), false);
    EXPECT_EQ(WriteProfileFile(fifo, profile), "");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::string got(4096, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    // A negative count from a failed read becomes an empty string rather than a huge size.
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(got, ProfileToJson(profile));
    ::close(reader);
    // Every write to /dev/full fails with ENOSPC, whose text ends the message.
    EXPECT_EQ(WriteProfileFile("/dev/full", profile), "/dev/full: cannot be written: No space left on device");
}

TEST_F(ProfileFile, FailuresNameTheFileAndTheReason) {
    const std::string missing = dir + "/none/logger.json";
    EXPECT_EQ(WriteProfileFile(missing, Profile()), missing + ": cannot be written: No such file or directory");
    EXPECT_EQ(ReadProfile(missing).error, missing + ": cannot be read: No such file or directory");
    EXPECT_EQ(ReadProfile(dir).error, dir + ": cannot be read: Is a directory");

    const std::string huge = dir + "/huge.json";
    // (1 << 20) + 1 = 1048577 bytes is one byte over the 1 MiB limit.
    std::ofstream(huge) << std::string((1 << 20) + 1, ' ');
    EXPECT_EQ(ReadProfile(huge).error, huge + ": larger than a profile can be (1 MiB)");
}

}  // namespace
