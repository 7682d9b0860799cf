#pragma once

// The reader thread's part in a firmware upgrade. While g_upgradeState is
// UPGRADE_SENDING the reader consumes the logger's answers itself and drives
// the transfer through this interface; the upgrade procedure implements it.
class UpgradeBranch {
public:
    virtual ~UpgradeBranch() = default;

    // Writes the next upgrade report (resend false) or the last one again
    // (resend true, after a read time-out with the device still present).
    virtual void SendUpgradeStep(bool resend) = 0;

    // True when the dialog has started an upgrade whose first report is not
    // written yet. The reader writes it, as it writes every upgrade report, so
    // that the answer's time limit runs from the write and no other thread
    // writes on the logger meanwhile.
    virtual bool FirstReportDue() = 0;

    // What the reader does after an answer to an upgrade report.
    enum class Next {
        Send,          // the next report, as soon as the next read is posted
        AwaitAnother,  // nothing until another answer, or QUIET_INTERVAL_MS without one
        Nothing,       // the upgrade has ended
    };

    // Judges the answer in g_inReport to the last upgrade report.
    virtual Next JudgeUpgradeReply() = 0;
    // No answer came for QUIET_INTERVAL_MS after AwaitAnother: Send or Nothing.
    virtual Next UpgradeAnswersQuiet() = 0;
    // `count` answers that had come before an upgrade report was written
    // were dropped unread.
    virtual void UpgradeAnswersDropped(int count) = 0;
};
