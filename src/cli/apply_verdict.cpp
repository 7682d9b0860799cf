/*
 * Turns one logger's apply outcome into its exit status, result words, standard-error messages and
 * result line. JudgeApply tries its cases in a fixed order: a profile that did not fit, a refused
 * field, a stop before any configuration, a configuration written (judged by its read-back), and
 * last a failure whose reason comes from the upgrade outcomes. The first case that holds decides.
 */
#include "cli/apply_verdict.h"

#include <algorithm>

#include "cli/record_settings.h"

namespace {

// "the firmware was replaced (V5.010 to V5.016)"
std::string Replaced(const ApplyOutcome& outcome) {
    // When both versions read the same, the new one is not known: V5.010 and V5.010 give "(V5.010
    // to a newer one)".
    const bool known = outcome.firmwareAfter != outcome.firmwareBefore;
    return "the firmware was replaced (" + outcome.firmwareBefore + " to " +
           (known ? outcome.firmwareAfter : std::string("a newer one")) + ")";
}

}  // namespace

ApplyVerdict JudgeApply(const ApplyOutcome& outcome, const std::string& fillError, bool verify,
                        const std::string& path, const LoggerIdentity& after) {
    // Only the last upgrade outcome counts; with no upgrades recorded, every such test is false.
    const auto lastUpgrade = [&](UpgradeOutcome o) { return !outcome.upgrades.empty() && outcome.upgrades.back() == o; };
    // A DidNotTake last outcome outweighs both a changed version and any Restarting seen earlier.
    const bool didNotTake = lastUpgrade(UpgradeOutcome::DidNotTake);
    // Its image was confirmed and the restart sent: whatever follows, its
    // firmware was replaced.
    const bool upgraded = !didNotTake && (outcome.firmwareAfter != outcome.firmwareBefore ||
                                          std::find(outcome.upgrades.begin(), outcome.upgrades.end(),
                                                    UpgradeOutcome::Restarting) != outcome.upgrades.end());

    ApplyVerdict v;
    // Tested first: a profile that did not fit outranks anything the outcome tells.
    if (!fillError.empty()) {
        v.messages.push_back(fillError);
        v.status = CLI_INVALID;
        v.refused = true;
        v.result = "not written: the profile does not fit this logger";
    } else if (outcome.configuration == ConfigurationOutcome::FormInvalid && !upgraded) {
        // Only without an upgrade; a FormInvalid after an upgrade falls to the next case, which
        // says the logger was upgraded.
        v.status = CLI_INVALID;
        v.refused = true;
        v.result = "not written: a field was refused";
    } else if (outcome.configuration == ConfigurationOutcome::FormInvalid ||
               outcome.configuration == ConfigurationOutcome::FormInvalidAfterUpgrade) {
        // The new firmware's block refused what the old one took: the
        // profile is what to mend, though the logger has its new firmware.
        v.status = CLI_INVALID;
        v.refused = true;
        // With no refused field named, the generic words stand.
        v.result = "upgraded; not written: " +
                   (outcome.refusedField.empty() ? std::string("a field was refused") : outcome.refusedField);
    } else if (outcome.stopped && !outcome.configuration) {
        // Asked to: no fault of the logger's, even when it was upgraded and
        // then stopped before its settings went.
        v.status = CLI_STOPPED;
        // A stop decides only when no configuration outcome was recorded; a logger that was
        // written is judged below.
        v.result = upgraded ? "stopped: " + Replaced(outcome) + ", but the settings were not written"
                            : "not written: stopped before it was written";
    } else if (outcome.written) {
        if (!verify) {
            // Under --no-verify the read-back is not looked at at all.
            v.result = "written";
        } else if ((!outcome.readBack || outcome.readBack->outcome == ReadBackOutcome::NotVerified) &&
                   outcome.lostAfterWrite) {
            // Tested before the plain not-verified case: a logger lost after the write counts as a
            // logger failure, not merely as unverified.
            v.status = CLI_LOGGER_FAILED;
            v.result = "failed: the logger went away before its settings could be read back";
        } else if (!outcome.readBack || outcome.readBack->outcome == ReadBackOutcome::NotVerified) {
            v.status = CLI_NOT_VERIFIED;
            // A second request skips the read-back, which writes nothing.
            v.result = outcome.stopped ? "written, not verified: stopped before it was read back"
                                       : "written, not verified: the logger could not be read back";
        } else if (outcome.readBack->outcome == ReadBackOutcome::Differs) {
            v.status = CLI_VERIFY_FAILED;
            v.result = "written, but it reads back otherwise";
            // One message per differing record, each prefixed with the device ID read after the
            // apply.
            for (const RecordCheck& check : outcome.readBack->records) {
                if (check.result == RecordReadBack::Differs) {
                    v.messages.push_back(after.deviceId + ": " + DescribeDifference(check));
                }
            }
        } else {
            v.result = "written and verified";
        }
    } else {
        v.status = CLI_LOGGER_FAILED;
        // A stall is told first, with its limit in seconds, whatever the upgrade outcomes say.
        if (outcome.upgradeStalled) {
            v.messages.push_back(path + ": upgrade interrupted: the logger accepted no block of its image for " +
                                 std::to_string(UPGRADE_STALL_LIMIT.count()) + " s");
            v.result = "failed: upgrade interrupted";
        } else if (lastUpgrade(UpgradeOutcome::Interrupted)) {
            v.result = "failed: upgrade interrupted: the logger went away while its image was sent";
        } else if (lastUpgrade(UpgradeOutcome::Refused)) {
            v.result = "failed: the logger refused the firmware upgrade";
        } else if (lastUpgrade(UpgradeOutcome::ChecksumWrong)) {
            v.result = "failed: the firmware image's checksum was wrong";
        } else if (didNotTake) {
            v.result = "failed: its firmware upgrade did not take";
        } else if (upgraded) {
            // Upgraded, with no upgrade fault named, yet not written: the words name both
            // versions.
            v.result = "failed: " + Replaced(outcome) + ", but the settings were not written";
        } else {
            // A stop never cuts a configuration begun: what ended it was the logger's.
            v.result = outcome.timedOut ? "failed: the logger did not finish"
                       : outcome.lost     ? "failed: the logger went away"
                                          : "failed: the logger did not take the configuration";
        }
    }
    // Built from `after`, the logger as read once the apply ended, not as it was before.
    v.line = ResultLine(path, after.deviceId, after.name, v.result);
    return v;
}

std::string NotLoadedResult(const std::string& reason) { return "not written: " + reason; }
