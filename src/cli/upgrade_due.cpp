/*
 * Renders an UpgradePlan as the sentence that list and check print and as their --json object.
 * Both name the image file built from the slot's folder and file name.
 */
#include "cli/upgrade_due.h"

#include "params/version_rules.h"
#include "platform/utf8.h"

namespace {

std::string ImageFile(const FirmwareImageSlot& slot) {
    // Adds a slash only where the folder lacks one: "img" and "a.bin" give "img/a.bin", and an
    // empty folder gives the file name alone.
    if (slot.folder.empty() || slot.folder.back() == '/') return slot.folder + slot.fileName;
    return slot.folder + '/' + slot.fileName;
}

std::string Version(uint16_t word) { return ToUtf8(FirmwareVersionNumber(word)); }

}  // namespace

std::string UpgradeDueText(const std::string& firmware, const UpgradePlan& plan) {
    if (!plan.due) return {};
    if (plan.usable) {
        return "upgrade due: apply first upgrades " + firmware + " to " + Version(plan.imageVersion) + " (" +
               ImageFile(*plan.slot) + ")";
    }
    return "upgrade due: " + firmware + " is older than " +
           Version(plan.imageVersion ? plan.imageVersion : FAMILY_IMAGE_VERSION) + ", but its image " +
           ImageFile(*plan.slot) + " cannot be used (" + ToUtf8(plan.problem) + "): apply writes only the settings";
}

nlohmann::ordered_json UpgradeDueJson(const UpgradePlan& plan) {
    nlohmann::ordered_json upgrade = {{"due", plan.due}};
    if (!plan.due) return upgrade;
    upgrade["usable"] = plan.usable;
    upgrade["image"] = ImageFile(*plan.slot);
    if (plan.imageVersion != 0) upgrade["image_version"] = Version(plan.imageVersion);
    if (!plan.usable) upgrade["problem"] = ToUtf8(plan.problem);
    return upgrade;
}
