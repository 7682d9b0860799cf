/*
 * Decides from a logger's reported firmware whether an upgrade is due and whether the loaded image
 * of its slot can be sent, then puts that decision into a sentence for the user. PlanUpgrade only
 * reads the slots filled at start-up and arms nothing. UpgradeAnnouncement renders the plan it
 * returns.
 */
#include "upgrade/upgrade_plan.h"

#include "params/version_rules.h"
#include "platform/format_text.h"
#include "platform/utf8.h"
#include "upgrade/image_files.h"
#include "upgrade/image_format.h"

UpgradePlan PlanUpgrade(const LoggerFirmware& logger) {
    UpgradePlan plan;
    // Only the 0x50xx family is upgraded: 0x5010 >> 8 is 0x50, while any other high byte returns a
    // plan that is not due.
    if ((logger.version >> 8) != UPGRADABLE_VERSION_HIGH) return plan;
    const FirmwareImageSlot* slot = FirmwareImageFor(logger.ch3Type);
    if (!slot) return plan;
    if (!slot->image) {
        // Without the image there is no version to compare with but the
        // family's: the user learns that the logger is out of date.
        if (logger.version >= FAMILY_IMAGE_VERSION) return plan;
        plan.due = true;
        plan.slot = slot;
        plan.problem = slot->problem;
        return plan;
    }
    plan.imageVersion = slot->image->ImageVersionWord();
    // Logger 0x5010 against image 0x5016 is due; a logger at 0x5016 or newer is not.
    if (logger.version >= plan.imageVersion) return plan;
    plan.due = true;
    plan.slot = slot;
    // A due image whose header variant or type differs from the logger's stays unusable, so the
    // announcement says only the settings are written.
    if (slot->image->ImageVariant() != logger.variant || slot->image->ImageType() != logger.type) {
        plan.problem = FormatText(u"the image is for variant %u, type 0x%02X, the logger is variant %u, type 0x%02X",
                                  {slot->image->ImageVariant(), slot->image->ImageType(), logger.variant, logger.type});
        return plan;
    }
    plan.usable = true;
    return plan;
}

std::u16string UpgradeAnnouncement(uint16_t loggerVersion, const UpgradePlan& plan) {
    if (!plan.due) return {};
    if (plan.usable) {
        return FormatText(u"Firmware %s: Configure first upgrades it to %s (the image's version), "
                          u"then writes the settings.",
                          {FirmwareVersionNumber(loggerVersion), FirmwareVersionNumber(plan.imageVersion)});
    }
    return FormatText(u"Firmware %s is older than %s, but the image \"%s\" in \"%s\" cannot be used (%s): "
                      u"Configure writes only the settings.",
                      {FirmwareVersionNumber(loggerVersion),
                       FirmwareVersionNumber(plan.imageVersion ? plan.imageVersion : FAMILY_IMAGE_VERSION),
                       FromUtf8(plan.slot->fileName), FromUtf8(plan.slot->folder), plan.problem});
}
