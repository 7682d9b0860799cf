#pragma once

#include <string_view>

#include "dialog/dialog_events.h"
#include "hid/upgrade_branch.h"
#include "platform/sleep_inhibitor.h"
#include "upgrade/upgrade_transfer.h"

class CUSBDlg;

// The reader thread's part in an upgrade, on behalf of the dialog whose main
// button shows the progress.
class DialogUpgradeBranch : public UpgradeBranch {
public:
    explicit DialogUpgradeBranch(CUSBDlg& dialog) : dialog_(dialog) {}

    void SendUpgradeStep(bool resend) override;
    Next JudgeUpgradeReply() override;
    Next UpgradeAnswersQuiet() override;
    void UpgradeAnswersDropped(int count) override;
    bool FirstReportDue() override;

    // The machine stays awake while the image goes: a suspend, a shutdown or
    // a closed lid would cut the logger off in the middle of its firmware.
    // Taken on the dialog's thread as the upgrade starts, before the reader
    // sends anything, so no block waits on the bus. Let go by whichever
    // thread ends the upgrade (the reader once the restart has gone or the
    // logger refused, the tick when the logger was lost), and with the
    // dialog.
    void HoldOffSleep(std::u16string_view loggerName);
    void LetSleep() { sleepHold_.Release(); }

    // The logger takes no more of the image being sent: the upgrade is over,
    // with `message` and its outcome; the button keeps its last text. From
    // the reader (the logger refused the image) or the dialog's thread (the
    // logger was lost, or stopped answering): whichever comes first ends the
    // upgrade, and false tells the other that it had already ended.
    bool EndUpgrade(UpgradeOutcome outcome, std::u16string_view message);

private:
    Next Follow(UpgradeTransfer::Verdict verdict);

    CUSBDlg& dialog_;
    SleepHold sleepHold_;
};
