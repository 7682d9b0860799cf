// Reading a configured logger back: does it keep what it was sent?
#include "dialog/read_back_line.h"
#include "dialog/usb_dlg.h"
#include "hid/command_exchange.h"
#include "hid/link_state.h"
#include "params/read_back.h"

void CUSBDlg::ReadBackConfiguration(std::span<const ParameterRecord> sent) {
    if (!m_verifyAfterWrite.load(std::memory_order_acquire)) return;
    // The block read lands where the form's block lies; that one is put back,
    // since whatever comes later for this logger (an upgrade knows it by its
    // device ID) must find the block the form was loaded from. The form
    // itself is never reloaded: it stays as the user configured it.
    const auto loaded = g_deviceInfo;
    const bool read = ReadParameterBlock();
    const auto readBack = g_deviceInfo;
    g_deviceInfo = loaded;

    // How a logger answers once its configuration is closed is its own
    // affair: one that does not answer, or leaves, is not verified, which is
    // no failed write.
    const ReadBackReport report = read ? CompareReadBack(sent, readBack) : ReadBackReport{};
    SetReadBackLine(ReadBackLine(m_form, report));
    Events()->ConfigurationVerified(report);
}
