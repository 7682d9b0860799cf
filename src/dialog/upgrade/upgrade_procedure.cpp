// Firmware upgrade: the decision, the start on the dialog's thread, and each
// following report, which the reader thread writes as soon as the logger has
// answered the one before.
#include "dialog/button_texts.h"
#include "dialog/configuration/device_values.h"
#include "dialog/control_ids.h"
#include "dialog/form_values.h"
#include "dialog/loop/loop_state.h"
#include "dialog/usb_dlg.h"
#include "hid/command_exchange.h"
#include "hid/link_state.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "params/third_channel.h"
#include "platform/format_text.h"
#include "platform/message_box.h"
#include "platform/utf8.h"
#include "upgrade/image_files.h"
#include "upgrade/stored_image.h"
#include "upgrade/upgrade_plan.h"
#include "upgrade/upgrade_state.h"

namespace {

std::u16string MissingImageMessage(const FirmwareImageSlot& slot) {
    return FormatText(u"The firmware of this logger is older than V5.016, but the firmware image \"%s\" "
                      u"in the folder \"%s\" cannot be used: %s.\r\n"
                      u"The configuration is written without the firmware upgrade.",
                      {FromUtf8(slot.fileName), FromUtf8(slot.folder), slot.problem});
}

// Percent of the image sent, as the button shows it: 0 to 99, never 100.
uint32_t Progress(uint32_t sent, uint32_t size) { return sent * 99 / size; }

int WriteUpgradeReport() {
    return Hid().WriteReportNoWait(g_hWrite.load(std::memory_order_acquire), g_outReport.data()) == 0 ? 0 : -1;
}

}  // namespace

bool CUSBDlg::CheckFirmwareUpgrade() {
    g_imageSent = 0;
    g_imageChecksum = 0;
    g_imageSize = 0;
    g_image = nullptr;
    if (g_fwVersionHi != UPGRADABLE_VERSION_HIGH) return false;
    const FirmwareImageSlot* slot = FirmwareImageFor(g_ch3Type);
    if (!slot) return false;
    if (!slot->image) {
        // Without the image there is no version to compare with but the
        // family's: the user learns once per plug that this logger is out
        // of date, and the configuration goes out as it is.
        if (g_fwVersion < FAMILY_IMAGE_VERSION && !m_imageProblemShown) {
            m_imageProblemShown = true;
            ShowUpgradeOutcome(UpgradeOutcome::ImageUnusable, MissingImageMessage(*slot));
        }
        return false;
    }
    // A logger that came back from an upgrade still on its old firmware is
    // configured as it is, for as long as it stays plugged in.
    if (m_upgradeDidNotTake) return false;
    const StoredImage* image = slot->image.get();
    if (!image->SelectFirmwareImage(g_fwVersion)) return false;
    if (image->ImageVariant() != g_deviceVariant || image->ImageType() != g_deviceType) {
        g_imageSize = 0;
        g_image = nullptr;
        // The caller writes the configuration instead.
        ShowUpgradeOutcome(UpgradeOutcome::ImageMismatch, u"固件PID/VID不匹配!");
        return false;
    }
    return true;
}

UpgradePlan CUSBDlg::PlannedUpgrade() const {
    // A logger that came back from an upgrade still on its old firmware is
    // configured as it is, for as long as it stays plugged in.
    if (m_upgradeDidNotTake) return {};
    return PlanUpgrade({g_fwVersion, g_ch3Type, g_deviceVariant, g_deviceType});
}

bool CUSBDlg::UpgradeDue() const {
    const UpgradePlan plan = PlannedUpgrade();
    return plan.due && plan.slot->image;
}

void CUSBDlg::StartUpgrade() {
    m_upgradeTransfer.Start();
    // How this logger is known when it comes back with its new firmware.
    m_upgradedDeviceId = ReadBlockText(g_deviceInfo, BLOCK_DEVICE_ID);
    m_upgradedImageVersion = g_image.load()->ImageVersionWord();
    const std::u16string name = m_form.GetWindowText(IDC_DEVICE_NAME);
    m_upgradeBranch.HoldOffSleep(name.empty() ? m_form.GetWindowText(IDC_DEVICE_ID) : name);
    // The reader tells an upgrade answer from a sender's by g_upgradeState
    // after it has handed the report over. Until it has posted its next read,
    // the answer just consumed here (the parameter block's last chunk) may
    // still be in its hands, and would be judged as a refusal of the image.
    // A logger that has gone shows as an interrupted upgrade in the next tick.
    AwaitReaderArmed();
    m_imageStall.Start(ImageProgress(), Now());
    // From here on g_outReport is the reader's: it writes the first block at
    // once, as it writes every later one, and waits for the answer from the
    // moment of that write. A block written here instead would race the
    // reader's own resend of the read it posted up to a second ago.
    SetUpgradeState(UPGRADE_SENDING);
    Hid().InterruptReads();
}

uint64_t CUSBDlg::ImageProgress() const {
    return uint64_t{g_imageSent.load()} << 8 | static_cast<uint8_t>(m_upgradeTransfer.phase());
}

int CUSBDlg::SendUpgradeStep(bool resend) {
    // An upgrade given up on the dialog's thread sends nothing more, not even
    // the report the reader was about to send again.
    if (resend && g_upgradeState.load(std::memory_order_acquire) != UPGRADE_SENDING) return 0;
    if (!resend && !BuildUpgradeReport()) return 0;
    const int written = WriteUpgradeReport();
    // With the restart gone the image is the logger's: the machine may sleep.
    if (g_upgradeState.load(std::memory_order_acquire) == UPGRADE_RESTARTING) m_upgradeBranch.LetSleep();
    return written;
}

// Puts the next upgrade report in g_outReport and shows how far the image has
// gone; false when nothing is to be sent.
bool CUSBDlg::BuildUpgradeReport() {
    const UpgradeTransfer::Report report = m_upgradeTransfer.NextReport();
    switch (report.kind) {
    case UpgradeTransfer::Report::Kind::None: return false;
    case UpgradeTransfer::Report::Kind::Block: {
        const uint32_t after = Progress(report.sent, report.size);
        if (after != Progress(report.offset, report.size)) {
            ShowButton({ButtonStep::Upgrading, static_cast<uint8_t>(after)});
            Events()->UpgradeProgress(report.sent, report.size);
        }
        return true;
    }
    case UpgradeTransfer::Report::Kind::Restart:
        SetUpgradeState(UPGRADE_RESTARTING);
        ShowButton({ButtonStep::Restarting});
        InvalidateControl(IDC_CONFIGURE);
        Events()->UpgradeFinished(UpgradeOutcome::Restarting, u"");
        return true;
    case UpgradeTransfer::Report::Kind::Close:
    case UpgradeTransfer::Report::Kind::Again: return true;
    }
    return true;
}
