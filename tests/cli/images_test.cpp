// `images`: the firmware images checked before a logger needs them, and the
// folders --verbose names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

#include "cli_rig.h"
#include "upgrade/image_files.h"

namespace {

using json = nlohmann::json;

// The good noise image, as bytes to write to noise.bin.
const std::vector<uint8_t> NOISE(STAND_IN_NOISE_IMAGE.begin(), STAND_IN_NOISE_IMAGE.end());
// Three bytes, far short of an image's 58368. Its header name is listed as "W\x01", with the
// unprintable byte escaped.
const std::vector<uint8_t> TOO_SHORT = {'W', 0x01, 0};

// A folder with a good noise image, a wind.bin of three bytes and no
// illuminance.bin.
struct ImagesRig {
    ImagesRig() {
        // SearchFirmwareImages makes the command read the real files written in `folder` below.
        rig.loadFirmware = SearchFirmwareImages;
        std::filesystem::create_directories(folder);
        // WrittenSha256 writes the bytes and returns their digest, which the listings must repeat.
        noiseSum = WrittenSha256(folder + "/noise.bin", NOISE);
        windSum = WrittenSha256(folder + "/wind.bin", TOO_SHORT);
    }
    // `rig` is declared before `folder`, so it is built first and `folder` can call rig.Path.
    CliRig rig;
    const std::string folder = rig.Path("firmware");
    std::string noiseSum, windSum;  // of the files
};

TEST(CliImages, ListsEachSlotWithWhereItCameFromAndWhetherItIsUsable) {
    ImagesRig images;
    CliRig& rig = images.rig;
    const std::string& folder = images.folder;
    // Without --require, all three images are asked for, and two are not usable, so the status is
    // CLI_DIFFERS.
    ASSERT_EQ(rig.Run({"--firmware-dir", folder, "images"}), CLI_DIFFERS) << rig.err.str();
    // The columns are tab-separated: file, folder, size, version, sha256, header name and verdict.
    // A missing file leaves every column but the folder and the verdict empty.
    EXPECT_EQ(Lines(rig.out.str()),
              (std::vector<std::string>{
                  "noise.bin\t" + folder + "\t58368\tV5.016\t" + images.noiseSum +
                      "\tDL3_NOISE_5016.BIN\tusable",
                  "wind.bin\t" + folder + "\t3\t\t" + images.windSum +
                      "\tW\\x01\tnot usable: the file has 3 bytes, an image has 58368",
                  "illuminance.bin\t" + folder + "\t\t\t\t\tnot usable: the file does not exist",
              }));
    EXPECT_EQ(rig.err.str(), "");

    // The options come after the subcommand here, to show that their order does not matter.
    ASSERT_EQ(rig.Run({"images", "--json", "--firmware-dir", folder}), CLI_DIFFERS) << rig.err.str();
    const std::vector<std::string> lines = Lines(rig.out.str());
    ASSERT_EQ(lines.size(), 3u);
    // The lines keep slot order: noise, wind, then illuminance.
    const json noise = json::parse(lines[0]), illuminance = json::parse(lines[2]);
    EXPECT_EQ(noise, json::parse(R"({"image": "noise", "file": "noise.bin", "folder": ")" + folder +
                                 R"(", "size": 58368, "version": "V5.016", "sha256": ")" +
                                 images.noiseSum +
                                 R"(", "header_name": "DL3_NOISE_5016.BIN", "usable": true, "problem": null})"));
    EXPECT_EQ(illuminance["usable"], false);
    // A missing file has no size, so it is listed as JSON null, not 0.
    EXPECT_EQ(illuminance["size"], nullptr);
    EXPECT_EQ(illuminance["problem"], "the file does not exist");
}

// The status tells of the images asked for: a site with one type of logger
// needs one image.
TEST(CliImages, TheStatusSaysWhetherTheImagesAskedForAreUsable) {
    struct Case {
        std::vector<std::string> require;  // after --require; none: not given
        int status;
    };
    // A repeated name counts once. An unknown name or an empty name, including one after a
    // trailing comma, is a usage error.
    const Case cases[] = {
        {{}, CLI_DIFFERS},
        {{"noise"}, CLI_OK},
        {{"wind"}, CLI_DIFFERS},
        {{"noise,illuminance"}, CLI_DIFFERS},
        {{"noise,noise"}, CLI_OK},
        {{"lux"}, CLI_USAGE},
        {{"noise,"}, CLI_USAGE},
        {{""}, CLI_USAGE},
    };
    ImagesRig images;
    for (const Case& c : cases) {
        // This label names the case in failure output; an empty `require` means the option is left
        // out.
        const std::string require = c.require.empty() ? "(not given)" : c.require[0];
        SCOPED_TRACE(require);
        const int status = c.require.empty() ? images.rig.Run({"--firmware-dir", images.folder, "images"})
                                             : images.rig.Run({"--firmware-dir", images.folder, "images", "--require", require});
        EXPECT_EQ(status, c.status) << images.rig.err.str();
        if (c.status == CLI_USAGE) {
            EXPECT_NE(images.rig.err.str().find("is not an image; the images are noise, wind and illuminance"),
                      std::string::npos)
                << images.rig.err.str();
        }
    }
    // With all three usable, the default asks for all three.
    WrittenSha256(images.folder + "/wind.bin", {STAND_IN_WIND_IMAGE.begin(), STAND_IN_WIND_IMAGE.end()});
    // Both wind.bin and illuminance.bin are rewritten with good images, so all three slots become
    // usable.
    WrittenSha256(images.folder + "/illuminance.bin", {STAND_IN_ILLUMINANCE_IMAGE.begin(), STAND_IN_ILLUMINANCE_IMAGE.end()});
    EXPECT_EQ(images.rig.Run({"--firmware-dir", images.folder, "images"}), CLI_OK) << images.rig.out.str();
}

// --verbose names the folders in use, with every subcommand, once.
TEST(CliImages, VerboseNamesTheFoldersInUse) {
    ImagesRig images;
    CliRig& rig = images.rig;
    // The per-user firmware folder is found under XDG_DATA_HOME, so it is pointed into the rig's
    // folder.
    setenv("XDG_DATA_HOME", rig.Path("data").c_str(), 1);
    const std::string user = rig.Path("data") + "/datalogger-config/firmware";
    for (const std::string subcommand : {"images", "list", "show"}) {
        SCOPED_TRACE(subcommand);
        rig.Run({"--verbose", subcommand});
        // Without --firmware-dir, the per-user folder is searched first, then the default one, and
        // --verbose names both on the first line of stderr.
        EXPECT_EQ(Lines(rig.err.str()).at(0), "datalogger-cli: firmware images: " + user + ", then " + DefaultFirmwareFolder());
        rig.Run({"--verbose", "--firmware-dir", images.folder, subcommand});
        // --firmware-dir replaces both folders.
        EXPECT_EQ(Lines(rig.err.str()).at(0), "datalogger-cli: firmware images: " + images.folder);
        rig.Run({"--firmware-dir", images.folder, subcommand});
        // Without --verbose, the folders are never named.
        EXPECT_EQ(rig.err.str().find("firmware images"), std::string::npos) << rig.err.str();
    }
}

}  // namespace
