// Writes the stand-in firmware images as the files the tool loads from
// --firmware-dir, so that the command line in the virtual machine can upgrade
// a gadget logger as it would a real one. Only the simulated logger's device
// model takes them.
//
// Usage: e2e_stand_in_images <folder>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "sim/stand_in_images.h"
#include "upgrade/stored_image.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_stand_in_images <folder>\n");
        return 2;
    }
    InstallStandInImages();
    for (const FirmwareImageSlot* slot : {&g_noiseImage, &g_windImage, &g_illuminanceImage}) {
        const std::string path = std::string(argv[1]) + "/" + slot->fileName;
        const auto& bytes = slot->image->bytes;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "e2e_stand_in_images: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
