// The third channel's limits shown in the unit selected. The limits are kept
// in the channel's base unit; only the view changes.
#include "dialog/configuration/device_values.h"
#include "dialog/control_ids.h"
#include "dialog/form_values.h"
#include "dialog/usb_dlg.h"
#include "params/third_channel.h"
#include "platform/format_text.h"

// When the logger's channel type is unknown, or the selected unit has no entry, only the repaint
// of the unit labels runs.
void CUSBDlg::ShowCh3Unit() {
    const Ch3TypeInfo* info = FindCh3Type(g_ch3Type);
    const Ch3UnitEntry* shown = info != nullptr ? ShownCh3Unit(*info, m_form.GetCurSel(IDC_CH3_UNIT)) : nullptr;
    if (shown != nullptr) {
        // For types whose units keep the same number, only the unit labels change. Otherwise both
        // stored base-unit limits are converted with the duct area and shown with one decimal.
        if (!info->unitsKeepTheNumber) {
            m_form.SetWindowText(IDC_CH3_HIGH,
                                 FormatText(u"%1.1f", {BaseToShown(shown->unit, g_ch3High, g_ductArea)}));
            InvalidateControl(IDC_CH3_HIGH);
            m_form.SetWindowText(IDC_CH3_LOW,
                                 FormatText(u"%1.1f", {BaseToShown(shown->unit, g_ch3Low, g_ductArea)}));
            InvalidateControl(IDC_CH3_LOW);
        }
        m_form.SetWindowText(IDC_CH3_LOW_UNIT, std::u16string(shown->limitUnit));
        m_form.SetWindowText(IDC_CH3_HIGH_UNIT, std::u16string(shown->limitUnit));
    }
    // Repaints run outside the branch, so the labels are redrawn even when no text was written.
    InvalidateControl(IDC_CH3_LOW_UNIT);
    InvalidateControl(IDC_CH3_HIGH_UNIT);
}
