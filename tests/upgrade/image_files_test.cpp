#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim/stand_in_images.h"
#include "params/third_channel.h"
#include "platform/utf8.h"
#include "support/configuration_codes.h"
#include "support/upgrade_rig.h"
#include "upgrade/image_files.h"
#include "upgrade/upgrade_plan.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed at the end.
class ImageFolder {
public:
    ImageFolder() {
        char name[] = "/tmp/firmware-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~ImageFolder() { fs::remove_all(path); }
    void Write(const std::string& file, const std::vector<uint8_t>& bytes) const { WriteIn(path, file, bytes); }
    static void WriteIn(const std::string& folder, const std::string& file, const std::vector<uint8_t>& bytes) {
        fs::create_directories(folder);
        std::ofstream out(folder + "/" + file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string path;
};

std::vector<uint8_t> WindImage() { return {STAND_IN_WIND_IMAGE.begin(), STAND_IN_WIND_IMAGE.end()}; }

std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

struct FileCase {
    const char* what;
    std::optional<std::vector<uint8_t>> content;  // none: no file
    std::u16string problem;                       // empty: taken
};

std::vector<FileCase> FileCases() {
    std::vector<uint8_t> shorter = WindImage();
    shorter.pop_back();
    std::vector<uint8_t> longer = WindImage();
    longer.push_back(0);
    return {
        {"missing", std::nullopt, u"the file does not exist"},
        {"empty", std::vector<uint8_t>{}, u"the file has 0 bytes, an image has 58368"},
        {"one byte short", shorter, u"the file has 58367 bytes, an image has 58368"},
        {"one byte long", longer, u"the file is longer than an image of 58368 bytes"},
        {"another variant", With(WindImage(), 0x104, 8),
         u"its header reads variant 8, type 0x92, version 0x5016, not an image for these loggers "
         u"(variant 7, type 0x92, version 0x50xx)"},
        {"another device type", With(WindImage(), 0x105, 0x93),
         u"its header reads variant 7, type 0x93, version 0x5016, not an image for these loggers "
         u"(variant 7, type 0x92, version 0x50xx)"},
        {"another family", With(WindImage(), 0x109, 0x60),
         u"its header reads variant 7, type 0x92, version 0x6016, not an image for these loggers "
         u"(variant 7, type 0x92, version 0x50xx)"},
        {"a good image", WindImage(), u""},
    };
}

TEST(ImageFiles, OnlyAFileOfAnImagesSizeAndHeaderIsTaken) {
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.what);
        ImageFolder folder;
        if (c.content) folder.Write("wind.bin", *c.content);
        const ImageFileResult result = ReadFirmwareImageFile(folder.path + "/wind.bin");
        EXPECT_EQ(result.problem, c.problem);
        ASSERT_EQ(result.image != nullptr, c.problem.empty());
        if (result.image) {
            EXPECT_EQ(result.image->bytes, STAND_IN_WIND_IMAGE);
        }
    }
}

TEST(ImageFiles, EachSlotIsFilledFromItsOwnFile) {
    ImageFolder folder;
    folder.Write("noise.bin", {STAND_IN_NOISE_IMAGE.begin(), STAND_IN_NOISE_IMAGE.end()});
    folder.Write("illuminance.bin", {1, 2, 3});
    LoadFirmwareImages({folder.path});
    ASSERT_NE(g_noiseImage.image, nullptr);
    EXPECT_EQ(g_noiseImage.image->bytes, STAND_IN_NOISE_IMAGE);
    EXPECT_EQ(g_windImage.image, nullptr);
    EXPECT_EQ(g_windImage.problem, u"the file does not exist");
    EXPECT_EQ(g_illuminanceImage.image, nullptr);
    EXPECT_EQ(g_illuminanceImage.folder, folder.path);
}

// Two slots holding the same image: one of them holds another type's, so
// neither is used, and each says which file it repeats.
TEST(ImageFiles, TwoSlotsHoldingTheSameImageAreBothRefused) {
    ImageFolder folder;
    folder.Write("noise.bin", WindImage());
    folder.Write("wind.bin", WindImage());
    folder.Write("illuminance.bin", {STAND_IN_ILLUMINANCE_IMAGE.begin(), STAND_IN_ILLUMINANCE_IMAGE.end()});
    LoadFirmwareImages({folder.path});
    EXPECT_EQ(g_noiseImage.image, nullptr);
    EXPECT_EQ(g_noiseImage.problem, u"it holds the same image as wind.bin, and each type needs its own");
    EXPECT_EQ(g_windImage.image, nullptr);
    EXPECT_EQ(g_windImage.problem, u"it holds the same image as noise.bin, and each type needs its own");
    ASSERT_NE(g_illuminanceImage.image, nullptr);
    EXPECT_EQ(g_illuminanceImage.image->bytes, STAND_IN_ILLUMINANCE_IMAGE);
}

// `text` with the user's folder for {U} and the package's for {P}.
std::u16string WithFolders(std::u16string text, const std::string& user, const std::string& package) {
    for (const auto& [mark, folder] : {std::pair{std::u16string(u"{U}"), user}, std::pair{std::u16string(u"{P}"), package}}) {
        for (size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), FromUtf8(folder));
        }
    }
    return text;
}

// Without --firmware-dir a slot's file comes from the first folder that holds
// it: the user's own, then the package's. A bad file of the user's is told,
// not passed over for the package's; the rule against two slots holding the
// same image holds whichever folders the files came from.
TEST(ImageFiles, EachFileComesFromTheFirstFolderThatHoldsIt) {
    const std::vector<uint8_t> noise(STAND_IN_NOISE_IMAGE.begin(), STAND_IN_NOISE_IMAGE.end());
    const std::vector<uint8_t> ownNoise = With(noise, 0x2000, 0x55);  // another build of the same image
    using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    struct Slot {
        const FirmwareImageSlot* slot;
        char from;                // 'U' the user's folder, 'P' the package's
        std::u16string problem;   // empty: taken
        std::vector<uint8_t> bytes;
    };
    struct Case {
        const char* what;
        Files user, package;
        std::vector<Slot> slots;
    };
    const Case cases[] = {
        {"the user's folder first", {{"noise.bin", ownNoise}}, {{"noise.bin", noise}, {"wind.bin", WindImage()}},
         {{&g_noiseImage, 'U', u"", ownNoise}, {&g_windImage, 'P', u"", WindImage()}}},
        {"in neither", {}, {},
         {{&g_illuminanceImage, 'U', u"the file does not exist, nor in \"{P}\"", {}}}},
        {"a bad file of the user's is told", {{"noise.bin", {1, 2, 3}}}, {{"noise.bin", noise}},
         {{&g_noiseImage, 'U', u"the file has 3 bytes, an image has 58368", {}}}},
        {"the same image in two slots from two folders", {{"noise.bin", WindImage()}}, {{"wind.bin", WindImage()}},
         {{&g_noiseImage, 'U', u"it holds the same image as {P}/wind.bin, and each type needs its own", {}},
          {&g_windImage, 'P', u"it holds the same image as {U}/noise.bin, and each type needs its own", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFolder data, package;
        setenv("XDG_DATA_HOME", data.path.c_str(), 1);
        const std::string user = data.path + "/datalogger-config/firmware";
        fs::create_directories(user);
        ASSERT_EQ(FirmwareFolders(""), (std::vector<std::string>{user, DefaultFirmwareFolder()}));
        for (const auto& [file, bytes] : c.user) ImageFolder::WriteIn(user, file, bytes);
        for (const auto& [file, bytes] : c.package) package.Write(file, bytes);
        LoadFirmwareImages({user, package.path});
        for (const Slot& s : c.slots) {
            SCOPED_TRACE(s.slot->fileName);
            EXPECT_EQ(s.slot->folder, s.from == 'U' ? user : package.path);
            EXPECT_EQ(s.slot->problem, WithFolders(s.problem, user, package.path));
            ASSERT_EQ(s.slot->image != nullptr, s.problem.empty());
            if (s.slot->image) {
                EXPECT_EQ(std::vector<uint8_t>(s.slot->image->bytes.begin(), s.slot->image->bytes.end()), s.bytes);
            }
        }
    }
}

// The user's folder as the base directory rules place it; a folder the user
// names is the only one looked in.
TEST(ImageFiles, TheUsersFolderComesBeforeThePackagesUnlessOneIsNamed) {
    struct Case {
        const char* xdgDataHome;  // null: unset
        std::string user;
    };
    const Case cases[] = {
        {"/data", "/data/datalogger-config/firmware"},
        {"/data/", "/data/datalogger-config/firmware"},
        {nullptr, "/home/tester/.local/share/datalogger-config/firmware"},
        {"", "/home/tester/.local/share/datalogger-config/firmware"},
        {"relative/data", "/home/tester/.local/share/datalogger-config/firmware"},
    };
    setenv("HOME", "/home/tester", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgDataHome ? c.xdgDataHome : "unset");
        if (c.xdgDataHome) {
            setenv("XDG_DATA_HOME", c.xdgDataHome, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(UserFirmwareFolder(), c.user);
        EXPECT_EQ(FirmwareFolders(""), (std::vector<std::string>{c.user, DefaultFirmwareFolder()}));
        EXPECT_EQ(FirmwareFolders("/given"), std::vector<std::string>{"/given"});
    }
}

// A folder named with --firmware-dir is the only one looked in: a good file
// in the user's folder does not stand in for one missing there.
TEST(ImageFiles, ANamedFolderIsTheOnlyOneLookedIn) {
    ImageFolder data, given;
    setenv("XDG_DATA_HOME", data.path.c_str(), 1);
    ImageFolder::WriteIn(data.path + "/datalogger-config/firmware", "wind.bin", WindImage());
    EXPECT_EQ(SearchFirmwareImages(given.path), std::vector<std::string>{given.path});
    EXPECT_EQ(g_windImage.image, nullptr);
    EXPECT_EQ(g_windImage.folder, given.path);
    EXPECT_EQ(g_windImage.problem, u"the file does not exist");
    SearchFirmwareImages("");
    ASSERT_NE(g_windImage.image, nullptr);
    EXPECT_EQ(g_windImage.folder, data.path + "/datalogger-config/firmware");
}

// The programs look for the images beside themselves: <bindir>/../share/...,
// whatever prefix they were installed under.
TEST(ImageFiles, TheDefaultFolderFollowsTheProgram) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(DefaultFirmwareFolder(),
              (program.parent_path().parent_path() / "share/datalogger-config/firmware").string());
}

// A wind logger of the family, older than the images: without a usable image
// it is told so once per plug, and its configuration is written as it is,
// with not one byte of an image.
TEST(ImageFiles, AnUpgradeDueWithoutAUsableImageSaysWhyOnceAndConfigures) {
    for (const FileCase& c : FileCases()) {
        if (c.problem.empty()) continue;
        SCOPED_TRACE(c.what);
        ImageFolder folder;
        DialogRig rig;
        if (c.content) folder.Write("wind.bin", *c.content);
        LoadFirmwareImages({folder.path});
        const std::u16string message =
            u"The firmware of this logger is older than V5.016, but the firmware image \"wind.bin\" in the folder \"" +
            FromUtf8(folder.path) + u"\" cannot be used: " + c.problem +
            u".\r\nThe configuration is written without the firmware upgrade.";

        // First without a trademark: validation refuses before the image is
        // looked at; the press that writes says why there is no upgrade.
        const int id = PlugForUpgrade(rig, LoggerWith(0x5010, CH3_WIND_SPEED));
        EXPECT_EQ(UpgradeAnnouncement(0x5010, rig.dlg->PlannedUpgrade()),
                  u"Firmware V5.010 is older than V5.016, but the image \"wind.bin\" in \"" + FromUtf8(folder.path) +
                      u"\" cannot be used (" + c.problem + u"): Configure writes only the settings.");
        rig.Type(IDC_TRADEMARK, u"");
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        rig.Type(IDC_TRADEMARK, u"ACME");
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        EXPECT_EQ(rig.messages.Texts(),
                  (std::vector<std::u16string>{u"Trademark Parameter Configuration Error!: 不能为空!", message}));
        EXPECT_EQ(rig.Button(), u"配置中...");
        const std::vector<uint8_t> codes = rig.ReceivedCodes(id);
        EXPECT_EQ(LastCodes(codes, WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
        EXPECT_TRUE(UpgradeReports(rig.bus.Received(id)).empty());
        EXPECT_EQ(g_upgradeState.load(), UPGRADE_IDLE);

        // Plugged in again: told again.
        rig.bus.Unplug(id);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Input Device"; }));
        rig.bus.Replug(id);
        ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"Configure"; }));
        rig.Click(IDC_CONFIGURE);
        rig.Tick();
        EXPECT_EQ(rig.messages.Texts().size(), 3u);
        EXPECT_EQ(rig.messages.Texts().back(), message);
    }
}

TEST(ImageFiles, AGoodFileIsWhatTheLoggerReceives) {
    ImageFolder folder;
    std::vector<uint8_t> image = WindImage();
    image[0x2000] ^= 0xFF;  // not the stand-in: the file's own bytes go out
    folder.Write("wind.bin", image);
    DialogRig rig;
    LoadFirmwareImages({folder.path});
    const int id = PlugForUpgrade(rig, LoggerWith(0x5010, CH3_WIND_SPEED));
    EXPECT_EQ(UpgradeAnnouncement(0x5010, rig.dlg->PlannedUpgrade()),
              u"Firmware V5.010: Configure first upgrades it to V5.016 (the image's version), then writes the settings.");
    rig.Click(IDC_CONFIGURE);
    rig.Tick();
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Button() == u"配置中..."; }));
    EXPECT_TRUE(UpgradeAnnouncement(0x5016, rig.dlg->PlannedUpgrade()).empty());
    EXPECT_EQ(rig.bus.Image(id), image);
    EXPECT_TRUE(rig.messages.Texts().empty());
}

}  // namespace
