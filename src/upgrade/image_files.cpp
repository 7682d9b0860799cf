/*
 * Finds and loads the three sensor firmware images, one global slot per third-channel type.
 * FirmwareFolders chooses where to look. LoadFirmwareImages fills or refuses each slot from the
 * first folder that holds its file, checking size and header through ReadFirmwareImageFile, then
 * refuses slots whose bytes equal another slot's. FirmwareImageFor later maps a channel type to
 * its slot. Each refusal keeps the folder and a reason to show the user.
 */
#include "upgrade/image_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "params/third_channel.h"
#include "platform/format_text.h"
#include "platform/utf8.h"

#ifndef LOGGER_FIRMWARE_DIR
#define LOGGER_FIRMWARE_DIR "/usr/local/share/datalogger-config/firmware"
#define LOGGER_FIRMWARE_FROM_BINDIR "../share/datalogger-config/firmware"
#endif

// Each slot starts without an image and with a reason, so a slot that was never loaded still has
// something to say.
FirmwareImageSlot g_noiseImage{"noise.bin", {}, {}, u"no image was loaded"};
FirmwareImageSlot g_windImage{"wind.bin", {}, {}, u"no image was loaded"};
FirmwareImageSlot g_illuminanceImage{"illuminance.bin", {}, {}, u"no image was loaded"};

const FirmwareImageSlot* FirmwareImageFor(uint8_t ch3Type) {
    switch (ch3Type) {
    case CH3_ILLUMINANCE: return &g_illuminanceImage;
    case CH3_NOISE: return &g_noiseImage;
    case CH3_WIND_SPEED: return &g_windImage;
    // Types without an image of their own give null.
    default: return nullptr;
    }
}

std::string DefaultFirmwareFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable, absolute program path, the compiled-in folder is used instead.
    if (error || !program.is_absolute()) return LOGGER_FIRMWARE_DIR;
    // For example, /opt/app/bin/tool gives /opt/app/share/datalogger-config/firmware once ".." is
    // folded away.
    return (program.parent_path() / LOGGER_FIRMWARE_FROM_BINDIR).lexically_normal().string();
}

std::string UserFirmwareFolder() {
    std::string data;
    // secure_getenv gives null in a process run with raised privileges, so the environment is then
    // ignored.
    if (const char* xdg = secure_getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        // A relative $XDG_DATA_HOME is to be ignored, as the base directory
        // rules say: it would name another folder from each working folder.
        std::string home;
        if (const char* given = secure_getenv("HOME"); given && given[0] == '/') {
            home = given;
        } else {
            // Without an absolute $HOME, the password database gives the home folder.
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
                found->pw_dir[0] == '/') {
                home = found->pw_dir;
            }
        }
        // With no home at all the result is an empty name, which FirmwareFolders takes as no user
        // folder.
        if (home.empty()) return {};
        data = home + "/.local/share";
    }
    return (std::filesystem::path(data) / "datalogger-config/firmware").lexically_normal().string();
}

std::vector<std::string> FirmwareFolders(const std::string& given) {
    // A folder given by the user is the only one looked in.
    if (!given.empty()) return {given};
    std::vector<std::string> folders;
    const std::string user = UserFirmwareFolder();
    const std::string package = DefaultFirmwareFolder();
    // The user's folder goes first so that their own files win; it is left out when it is the
    // package folder itself.
    if (!user.empty() && user != package) folders.push_back(user);
    folders.push_back(package);
    return folders;
}

std::string FirmwareFoldersText(const std::vector<std::string>& folders) {
    std::string text;
    // For example, {A, B} gives "A, then B".
    for (const std::string& folder : folders) text += (text.empty() ? "" : ", then ") + folder;
    return text;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::u16string ErrnoText(int error) { return FromUtf8(std::strerror(error)); }

std::string InFolder(const std::string& folder, const std::string& file) {
    // An empty folder leaves the bare file name, which is then resolved from the working folder.
    return folder.empty() || folder.back() == '/' ? folder + file : folder + '/' + file;
}

// Whether `folder` holds the file: only a file known to be absent lets the
// search go on to the next folder; one that cannot even be looked at is
// taken, and why it cannot be read is said.
bool Holds(const std::string& folder, const std::string& file) {
    struct stat st {};
    // lstat counts a symbolic link as present even when it leads nowhere, and the read then says
    // why it fails.
    return lstat(InFolder(folder, file).c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

ImageFileResult ReadFirmwareImageFile(const std::string& path) {
    // Cleared so that the errno read below is fopen's own.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (errno == ENOENT) return {nullptr, u"the file does not exist"};
        return {nullptr, FormatText(u"the file cannot be opened (%s)", {ErrnoText(errno)})};
    }
    auto image = std::make_unique<StoredImage>();
    const size_t size = std::fread(image->bytes.data(), 1, IMAGE_SIZE, file.get());
    // A full read is probed for one more byte, to tell an exact image from a longer file.
    const bool longer = size == IMAGE_SIZE && std::fgetc(file.get()) != EOF;
    // A read error is reported before the size checks, which would otherwise blame a short file.
    if (std::ferror(file.get())) {
        return {nullptr, FormatText(u"the file cannot be read (%s)", {ErrnoText(errno)})};
    }
    if (longer) return {nullptr, FormatText(u"the file is longer than an image of %u bytes", {IMAGE_SIZE})};
    if (size != IMAGE_SIZE) return {nullptr, FormatText(u"the file has %u bytes, an image has %u", {size, IMAGE_SIZE})};
    // Only the version's high byte must match; for example, version word 0x1234 is compared by its
    // 0x12.
    if (image->ImageVariant() != IMAGE_FAMILY_VARIANT || image->ImageType() != IMAGE_FAMILY_TYPE ||
        (image->ImageVersionWord() >> 8) != UPGRADABLE_VERSION_HIGH) {
        return {nullptr, FormatText(u"its header reads variant %u, type 0x%02X, version 0x%04X, "
                                    u"not an image for these loggers (variant %u, type 0x%02X, version 0x%02Xxx)",
                                    {image->ImageVariant(), image->ImageType(), image->ImageVersionWord(),
                                     IMAGE_FAMILY_VARIANT, IMAGE_FAMILY_TYPE, UPGRADABLE_VERSION_HIGH})};
    }
    return {std::move(image), {}};
}

void LoadFirmwareImages(const std::vector<std::string>& folders) {
    const std::array<FirmwareImageSlot*, 3> slots = {&g_noiseImage, &g_windImage, &g_illuminanceImage};
    for (FirmwareImageSlot* slot : slots) {
        const auto chosen = std::find_if(folders.begin(), folders.end(),
                                         [slot](const std::string& folder) { return Holds(folder, slot->fileName); });
        // For example, with folders {A, B} and the file in neither, the slot is refused under A
        // with "the file does not exist, nor in "B"".
        if (chosen == folders.end()) {
            // Named by the first folder, where a user puts their own files;
            // the others looked in are said too.
            std::u16string problem = u"the file does not exist";
            for (size_t i = 1; i < folders.size(); ++i) problem += u", nor in \"" + FromUtf8(folders[i]) + u"\"";
            slot->Refuse(folders.empty() ? std::string() : folders.front(), std::move(problem));
            continue;
        }
        ImageFileResult result = ReadFirmwareImageFile(InFolder(*chosen, slot->fileName));
        if (result.image) {
            slot->Fill(std::move(result.image), *chosen);
        } else {
            slot->Refuse(*chosen, std::move(result.problem));
        }
    }
    // Each type has an image of its own: two slots that hold the same bytes
    // mean that one of them holds another type's image, and a logger sent it
    // would take firmware for another sensor. Neither is used, whichever
    // folders the two files came from.
    std::array<const FirmwareImageSlot*, 3> sameAs{};
    for (size_t i = 0; i < slots.size(); ++i) {
        for (size_t j = 0; j < slots.size() && !sameAs[i]; ++j) {
            // Equality is symmetric, so both slots of a pair are marked; sameAs keeps the first
            // other match.
            if (i != j && slots[i]->image && slots[j]->image && slots[i]->image->bytes == slots[j]->image->bytes) {
                sameAs[i] = slots[j];
            }
        }
    }
    // Refusals wait until all comparisons are done, so every comparison sees the slots as they
    // were loaded.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!sameAs[i]) continue;
        // The other file is named alone when both files share a folder, and by its full path
        // otherwise.
        const std::u16string other = sameAs[i]->folder == slots[i]->folder
                                         ? FromUtf8(sameAs[i]->fileName)
                                         : FromUtf8(InFolder(sameAs[i]->folder, sameAs[i]->fileName));
        slots[i]->Refuse(slots[i]->folder,
                         FormatText(u"it holds the same image as %s, and each type needs its own", {other}));
    }
}

std::vector<std::string> SearchFirmwareImages(const std::string& given) {
    std::vector<std::string> folders = FirmwareFolders(given);
    // The folders are returned so that messages can say where the search looked, for example
    // through FirmwareFoldersText.
    LoadFirmwareImages(folders);
    return folders;
}
