#include "dialog/upgrade/dialog_upgrade_branch.h"

#include "dialog/usb_dlg.h"
#include "hid/link_state.h"
#include "platform/message_box.h"
#include "platform/utf8.h"
#include "upgrade/upgrade_state.h"

namespace {

uint32_t ReplySum() {
    return static_cast<uint32_t>(g_inReport[REPORT_PAYLOAD]) |
           static_cast<uint32_t>(g_inReport[REPORT_PAYLOAD + 1]) << 8 |
           static_cast<uint32_t>(g_inReport[REPORT_PAYLOAD + 2]) << 16 |
           static_cast<uint32_t>(g_inReport[REPORT_PAYLOAD + 3]) << 24;
}

}  // namespace

// The logger will take no more of this image; the button keeps its last
// progress text until the logger is unplugged.
void DialogUpgradeBranch::EndUpgrade(UpgradeOutcome outcome, std::u16string_view message) {
    g_imageSize = 0;
    g_imageSent = 0;
    SetUpgradeState(UPGRADE_IDLE);
    LetSleep();
    AfxMessageBox(message);
    dialog_.Events().UpgradeFinished(outcome, message);
}

void DialogUpgradeBranch::HoldOffSleep(std::u16string_view loggerName) {
    // What `systemd-inhibit --list` and a desktop's "the machine is kept
    // awake" notice show the user.
    sleepHold_.Take("Datalogger Configuration Tool",
                    "Sending new firmware to the logger \"" + ToUtf8(loggerName) +
                        "\"; cut off now, it would be left without working firmware");
}

void DialogUpgradeBranch::SendUpgradeStep(bool resend) { dialog_.SendUpgradeStep(resend); }

bool DialogUpgradeBranch::FirstReportDue() {
    // The first block's build moves g_imageSent on; until then nothing of
    // the image has gone.
    return g_upgradeState.load(std::memory_order_acquire) == UPGRADE_SENDING && g_imageSize.load() != 0 &&
           g_imageSent.load() == 0;
}

bool DialogUpgradeBranch::JudgeUpgradeReply() {
    if (g_outReport[REPORT_CODE] != CMD_FIRMWARE) return true;
    if (g_inReport[REPORT_CODE] != CMD_FIRMWARE) {
        EndUpgrade(UpgradeOutcome::Refused, u"升级操作被拒绝!");
        return false;
    }
    const bool closeAnswered = g_outReport[REPORT_PL] == PL_MIN;
    if (closeAnswered && ReplySum() != g_imageChecksum.load()) {
        // The restart is never sent: the logger keeps its old firmware.
        EndUpgrade(UpgradeOutcome::ChecksumWrong, u"升级失败:固件校验错误!");
        return false;
    }
    return true;
}
