/*
 * Carries out the reader thread's part of a firmware upgrade for the dialog: it sends image steps
 * through the dialog and turns each transfer verdict into the reader's next move. On a refused
 * image or a wrong checksum it ends the upgrade, which also releases the sleep hold. Ending is an
 * atomic swap from sending to idle, so the reader and the dialog's thread may both try it and only
 * one shows its message.
 */
#include "dialog/upgrade/dialog_upgrade_branch.h"

#include "dialog/usb_dlg.h"
#include "hid/link_state.h"
#include "platform/message_box.h"
#include "platform/utf8.h"
#include "platform/waits.h"
#include "upgrade/upgrade_state.h"
#include "upgrade/upgrade_transfer.h"

bool DialogUpgradeBranch::EndUpgrade(UpgradeOutcome outcome, std::u16string_view message) {
    uint8_t sending = UPGRADE_SENDING;
    // Only the caller that still finds the state at sending moves it to idle; any other caller
    // sees the swap fail and returns false without a message.
    if (!g_upgradeState.compare_exchange_strong(sending, UPGRADE_IDLE, std::memory_order_acq_rel)) return false;
    NotifyWaiters();
    dialog_.Transfer().Stop();
    LetSleep();
    AfxMessageBox(message);
    dialog_.Events()->UpgradeFinished(outcome, message);
    return true;
}

void DialogUpgradeBranch::HoldOffSleep(std::u16string_view loggerName) {
    // What `systemd-inhibit --list` and a desktop's "the machine is kept
    // awake" notice show the user.
    sleepHold_.Take("Datalogger Configuration Tool",
                    "Sending new firmware to the logger \"" + ToUtf8(loggerName) +
                        "\". What a logger does with a cut image is not known; if it is found again as an "
                        "older logger, the tool sends the image again from the start.");
}

void DialogUpgradeBranch::SendUpgradeStep(bool resend) {
    // The resend is counted in the transfer before the dialog sends the report again.
    if (resend) dialog_.Transfer().Resent();
    dialog_.SendUpgradeStep(resend);
}

bool DialogUpgradeBranch::FirstReportDue() {
    return g_upgradeState.load(std::memory_order_acquire) == UPGRADE_SENDING && g_imageSize.load() != 0 &&
           dialog_.Transfer().phase() == UpgradeTransfer::Phase::NotStarted;
}

UpgradeBranch::Next DialogUpgradeBranch::Follow(UpgradeTransfer::Verdict verdict) {
    switch (verdict) {
    case UpgradeTransfer::Verdict::Accepted: return Next::Send;
    case UpgradeTransfer::Verdict::AwaitAnother: return Next::AwaitAnother;
    case UpgradeTransfer::Verdict::Refused: EndUpgrade(UpgradeOutcome::Refused, u"升级操作被拒绝!"); break;
    case UpgradeTransfer::Verdict::ChecksumWrong: EndUpgrade(UpgradeOutcome::ChecksumWrong, u"升级失败:固件校验错误!"); break;
    }
    // A refused image or a wrong checksum has already ended the upgrade, so the reader is left
    // with nothing to do.
    return Next::Nothing;
}

UpgradeBranch::Next DialogUpgradeBranch::JudgeUpgradeReply() { return Follow(dialog_.Transfer().Judge(g_inReport.data())); }

UpgradeBranch::Next DialogUpgradeBranch::UpgradeAnswersQuiet() { return Follow(dialog_.Transfer().Quiet()); }

void DialogUpgradeBranch::UpgradeAnswersDropped(int count) { dialog_.Transfer().Dropped(count); }
