#include <optional>

#include "dialog/usb_dlg.h"
#include "hid/command_exchange.h"
#include "hid/link_state.h"
#include "hid/record_queue.h"
#include "params/parameter_records.h"
#include "platform/message_box.h"

namespace {
bool IsCommandError(uint8_t status) { return status >= 2 && status <= 5; }
}

// Sends the queued configuration record by record, each report answered
// before the next goes, and ends with the closing command. The first failure
// ends the sending; the queue is empty afterwards in every case. A
// configuration that went out whole is then read back.
void CUSBDlg::SendConfiguration() {
    SetReadBackLine(u"");
    if (!AppendRecord(CMD_CONFIG_CLOSE, nullptr, 0)) {
        // Without its closing command the logger would be left waiting for
        // the rest of a configuration: better none of it goes.
        ClearRecordQueue();
        ShowConfigurationOutcome(ConfigurationOutcome::SendFailed, u"配置失败(命令发送失败)!");
        return;
    }

    uint16_t position = 0;
    QueuedRecord record;
    std::vector<ParameterRecord> sent;
    bool done = false;
    ConfigurationOutcome outcome = ConfigurationOutcome::Written;
    std::u16string_view shown;
    const auto fail = [&](ConfigurationOutcome why, std::u16string_view text) {
        AfxMessageBox(text);
        outcome = why;
        shown = text;
    };
    // From the first record to the closing command nothing but the logger
    // ends the sending; the read-back after it may be cut short.
    std::optional<LinkStopHold> whole(std::in_place);
    while (!done && NextQueuedRecord(position, record)) {
        if (record.payloadLength < 0) {
            // A corrupt entry: nothing after it can be trusted.
            fail(ConfigurationOutcome::BadQueueEntry, u"HID命令格式错误!");
            break;
        }
        if (!IsClosingCode(record.code)) {
            sent.push_back({record.code, {record.payload, record.payload + record.payloadLength}});
        }
        SendChunked(record.code, record.payload, static_cast<uint32_t>(record.payloadLength),
                    [&](SendResult result) {
                        if (result != SendResult::Ok) {
                            fail(ConfigurationOutcome::SendFailed, u"配置失败(命令发送失败)!");
                            done = true;
                        } else if (IsClosingCode(record.code)) {
                            // Nothing was answered; the configuration is complete.
                            done = true;
                        } else if (g_inReport[REPORT_CODE] == REPLY_STATUS &&
                                   IsCommandError(g_inReport[REPORT_PAYLOAD])) {
                            fail(ConfigurationOutcome::CommandError, u"命令错误!");
                            done = true;
                        } else if (record.code == PARAM_END && g_inReport[REPORT_PAYLOAD] == 1) {
                            // The closing command is still sent.
                            fail(ConfigurationOutcome::EndFailed, u"配置失败(结束命令失败)!");
                        }
                        return !done;
                    });
    }
    whole.reset();
    ReleaseReply();
    ClearRecordQueue();
    Events()->ConfigurationFinished(outcome, shown);
    if (outcome == ConfigurationOutcome::Written) ReadBackConfiguration(sent);
}
