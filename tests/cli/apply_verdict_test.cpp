// What an apply's outcome comes to: the exit status, the result line and
// what standard error says, for each way an apply can end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/apply_verdict.h"
#include "params/parameter_codes.h"

namespace {

// The result line checked for each case takes the device id and name from AFTER. Every expected
// line therefore begins with "/dev/hidraw3\tSIM-0007\tCold Room\t".
const std::string PATH = "/dev/hidraw3";
const LoggerIdentity AFTER{PATH, "V5.016", "noise", "SIM-0007", "Cold Room"};

// This is the base for each written case: the configuration reached the logger, the firmware is
// the same before and after, and there is no read-back report. With verify on, this judges as not
// verified.
ApplyOutcome Written() {
    ApplyOutcome o;
    o.written = true;
    o.configuration = ConfigurationOutcome::Written;
    o.firmwareBefore = o.firmwareAfter = "V5.016";
    return o;
}

// Adds a read-back report to a written outcome, with its overall outcome and one check per record.
// Each Differs record is meant to become a message.
ApplyOutcome ReadBack(ReadBackOutcome outcome, std::vector<RecordCheck> records = {}) {
    ApplyOutcome o = Written();
    o.readBack = ReadBackReport{outcome, std::move(records)};
    return o;
}

// Starts from an outcome that was never written, with V5.010 on both sides, and lets the case
// change what it needs. That V5.010 is the version the "firmware was replaced" results name.
ApplyOutcome NotWritten(void (*change)(ApplyOutcome&)) {
    ApplyOutcome o;
    o.firmwareBefore = o.firmwareAfter = "V5.010";
    change(o);
    return o;
}

// Only the cases that fail on the profile or the form set refused. A non-empty fill error passes
// through unchanged as the single message.
TEST(ApplyVerdict, EachOutcomeHasItsStatusResultAndMessages) {
    // A differing record's message names the device id, the setting and each side's bytes in hex,
    // as "sent 41, read 42". A verified record adds no message.
    const RecordCheck differs{PARAM_DEVICE_NAME, RecordReadBack::Differs, {0x41}, {0x42}, {}, {}};
    const RecordCheck verified{PARAM_START_DELAY, RecordReadBack::Verified, {0x1E}, {0x1E}, {}, {}};
    const struct {
        const char* what;
        ApplyOutcome outcome;
        std::string fillError;
        bool verify;
        CliStatus status;
        std::string result;
        bool refused;
        std::vector<std::string> messages;
    } cases[] = {
        {"the profile does not fit", ApplyOutcome{}, "third_channel_unit: \"CFM\" is not in the list", true,
         CLI_INVALID, "not written: the profile does not fit this logger", true,
         {"third_channel_unit: \"CFM\" is not in the list"}},
        {"a field refused", NotWritten([](ApplyOutcome& o) { o.configuration = ConfigurationOutcome::FormInvalid; }),
         "", true, CLI_INVALID, "not written: a field was refused", true, {}},
        // The new firmware's block refused what the old one took.
        {"a field refused after the upgrade", NotWritten([](ApplyOutcome& o) {
             // With FormInvalidAfterUpgrade and a refused field named, the result names that
             // field. In the next case, a plain FormInvalid after the same upgrade falls back to
             // "a field was refused".
             o.configuration = ConfigurationOutcome::FormInvalidAfterUpgrade;
             o.upgrades = {UpgradeOutcome::Restarting};
             o.firmwareAfter = "V5.016";
             o.refusedField = "third_channel_high_alert";
         }),
         "", true, CLI_INVALID, "upgraded; not written: third_channel_high_alert", true, {}},
        {"a field refused after the upgrade, the form's focus elsewhere", NotWritten([](ApplyOutcome& o) {
             o.configuration = ConfigurationOutcome::FormInvalid;
             o.upgrades = {UpgradeOutcome::Restarting};
         }),
         "", true, CLI_INVALID, "upgraded; not written: a field was refused", true, {}},
        {"the image refused", NotWritten([](ApplyOutcome& o) { o.upgrades = {UpgradeOutcome::Refused}; }), "", true,
         CLI_LOGGER_FAILED, "failed: the logger refused the firmware upgrade", false, {}},
        {"the image's sum wrong", NotWritten([](ApplyOutcome& o) { o.upgrades = {UpgradeOutcome::ChecksumWrong}; }), "",
         true, CLI_LOGGER_FAILED, "failed: the firmware image's checksum was wrong", false, {}},
        {"stopped before the press", NotWritten([](ApplyOutcome& o) { o.stopped = true; }), "", true, CLI_STOPPED,
         "not written: stopped before it was written", false, {}},
        {"written, not to be verified", Written(), "", false, CLI_OK, "written", false, {}},
        {"written while a stop came", [] {
             // With verify off, a stop that comes once the settings are written still gives CLI_OK
             // and "written".
             ApplyOutcome o = Written();
             o.stopped = true;
             return o;
         }(),
         "", false, CLI_OK, "written", false, {}},
        {"written, nothing read back", Written(), "", true, CLI_NOT_VERIFIED,
         "written, not verified: the logger could not be read back", false, {}},
        {"written, nothing checkable read back", ReadBack(ReadBackOutcome::NotVerified), "", true, CLI_NOT_VERIFIED,
         "written, not verified: the logger could not be read back", false, {}},
        {"written, gone before the read-back", [] {
             // Losing the logger after the write counts only when it kept the read-back from
             // verifying. In the next case, a read-back that verified before the loss still gives
             // CLI_OK.
             ApplyOutcome o = ReadBack(ReadBackOutcome::NotVerified);
             o.lostAfterWrite = true;
             return o;
         }(),
         "", true, CLI_LOGGER_FAILED, "failed: the logger went away before its settings could be read back", false,
         {}},
        {"written, gone after it was verified", [] {
             ApplyOutcome o = ReadBack(ReadBackOutcome::Verified);
             o.lostAfterWrite = true;
             return o;
         }(),
         "", true, CLI_OK, "written and verified", false, {}},
        {"written, read back otherwise", ReadBack(ReadBackOutcome::Differs, {verified, differs}), "", true,
         CLI_VERIFY_FAILED, "written, but it reads back otherwise", false, {"SIM-0007: device_name: sent 41, read 42"}},
        {"written and verified", ReadBack(ReadBackOutcome::Verified, {verified}), "", true, CLI_OK,
         "written and verified", false, {}},
        {"the image stalled", NotWritten([](ApplyOutcome& o) { o.upgradeStalled = true; }), "", true,
         CLI_LOGGER_FAILED, "failed: upgrade interrupted", false,
         {"/dev/hidraw3: upgrade interrupted: the logger accepted no block of its image for 30 s"}},
        {"pulled while its image was sent",
         NotWritten([](ApplyOutcome& o) { o.upgrades = {UpgradeOutcome::Interrupted}; }), "", true, CLI_LOGGER_FAILED,
         "failed: upgrade interrupted: the logger went away while its image was sent", false, {}},
        {"the upgrade did not take", NotWritten([](ApplyOutcome& o) {
             // The restart was seen, but DidNotTake follows it in the list. That gives "did not
             // take" rather than the "firmware was replaced" result.
             o.upgrades = {UpgradeOutcome::Restarting, UpgradeOutcome::DidNotTake};
         }),
         "", true, CLI_LOGGER_FAILED, "failed: its firmware upgrade did not take", false, {}},
        {"restarted, version unread", NotWritten([](ApplyOutcome& o) { o.upgrades = {UpgradeOutcome::Restarting}; }),
         "", true, CLI_LOGGER_FAILED,
         "failed: the firmware was replaced (V5.010 to a newer one), but the settings were not written", false, {}},
        // A stop never cuts a configuration begun: one that ended early did so of the logger's doing.
        {"a stop, and a configuration the logger cut", NotWritten([](ApplyOutcome& o) {
             o.stopped = true;
             o.configuration = ConfigurationOutcome::Interrupted;
         }),
         "", true, CLI_LOGGER_FAILED, "failed: the logger did not take the configuration", false, {}},
        {"upgraded, then stopped before its settings", NotWritten([](ApplyOutcome& o) {
             // Here the firmware after differs from the one before, so the result names V5.016 and
             // the status is CLI_STOPPED. When both versions stay V5.010 and no stop came, the
             // result says "a newer one" and the status is CLI_LOGGER_FAILED.
             o.stopped = true;
             o.upgrades = {UpgradeOutcome::Restarting};
             o.firmwareAfter = "V5.016";
         }),
         "", true, CLI_STOPPED,
         "stopped: the firmware was replaced (V5.010 to V5.016), but the settings were not written", false, {}},
        {"written, its read-back cut by a second stop", [] {
             // The settings were written but a later stop cut the read-back. The status stays
             // CLI_NOT_VERIFIED, with the stop given as the reason.
             ApplyOutcome o = ReadBack(ReadBackOutcome::NotVerified);
             o.stopped = true;
             return o;
         }(),
         "", true, CLI_NOT_VERIFIED, "written, not verified: stopped before it was read back", false, {}},
        {"timed out", NotWritten([](ApplyOutcome& o) { o.timedOut = true; }), "", true, CLI_LOGGER_FAILED,
         "failed: the logger did not finish", false, {}},
        {"went away", NotWritten([](ApplyOutcome& o) { o.lost = true; }), "", true, CLI_LOGGER_FAILED,
         "failed: the logger went away", false, {}},
        {"refused a record", NotWritten([](ApplyOutcome& o) { o.configuration = ConfigurationOutcome::CommandError; }),
         "", true, CLI_LOGGER_FAILED, "failed: the logger did not take the configuration", false, {}},
    };
    // For each case, the result line is checked as the path, the device id, the name and the
    // result, joined by tabs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The outcome, the fill error and the verify flag come from the case. The path and the
        // identity after the apply are the same for every case.
        const ApplyVerdict verdict = JudgeApply(c.outcome, c.fillError, c.verify, PATH, AFTER);
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.result, c.result);
        EXPECT_EQ(verdict.line, PATH + "\tSIM-0007\tCold Room\t" + c.result);
        EXPECT_EQ(verdict.refused, c.refused);
        EXPECT_EQ(verdict.messages, c.messages);
    }
}

// ResultLine with an empty device id and name leaves two empty tab fields. NotLoadedResult only
// puts "not written: " before the reason it is given.
TEST(ApplyVerdict, ALoggerNeverLoadedIsNamedByItsPathAndWhy) {
    EXPECT_EQ(ResultLine(PATH, "", "", NotLoadedResult("no logger answers there")),
              "/dev/hidraw3\t\t\tnot written: no logger answers there");
    EXPECT_EQ(NotLoadedResult("stopped before it was read"), "not written: stopped before it was read");
}

}  // namespace
