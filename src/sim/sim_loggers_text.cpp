#include "sim/sim_loggers_text.h"

#include <cstdio>
#include <cstring>

#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/third_channel.h"

namespace {

bool TakeSuffix(std::string& text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return false;
    text.resize(text.size() - suffix.size());
    return true;
}

}  // namespace

std::string PlugFromText(SimBus& bus, std::string_view loggers) {
    int number = 0;
    while (!loggers.empty()) {
        const size_t comma = loggers.find(',');
        std::string item(loggers.substr(0, comma));
        loggers = comma == std::string_view::npos ? std::string_view() : loggers.substr(comma + 1);
        const bool frames = TakeSuffix(item, "+frames");
        std::string version = "5016";
        if (const size_t at = item.find('@'); at != std::string::npos) {
            version = item.substr(at + 1);
            item.resize(at);
        }
        uint8_t type = 0;
        if (item == "illuminance") {
            type = CH3_ILLUMINANCE;
        } else if (item == "noise") {
            type = CH3_NOISE;
        } else if (item == "wind") {
            type = CH3_WIND_SPEED;
        } else {
            return "unknown logger \"" + item + "\"";
        }
        unsigned word = 0;
        if (std::sscanf(version.c_str(), "%4x", &word) != 1 || version.size() != 4) {
            return "bad firmware version \"" + version + "\"";
        }
        std::vector<uint8_t> block = SimLogger::DefaultBlock();
        WriteBlockNumber(block, BLOCK_FW_VERSION_HIGH, word >> 8);
        WriteBlockNumber(block, BLOCK_FW_VERSION_LOW, word & 0xFF);
        WriteBlockNumber(block, BLOCK_CH3_TYPE, type);
        char id[16];
        std::snprintf(id, sizeof id, "SIM-%04d", ++number);
        std::memset(block.data() + BLOCK_DEVICE_ID.offset, 0, BLOCK_DEVICE_ID.width);
        std::memcpy(block.data() + BLOCK_DEVICE_ID.offset, id, std::strlen(id));
        SimLogger logger(block);
        logger.faults.usbFrameTiming = frames;
        bus.Plug(std::move(logger));
    }
    return {};
}
