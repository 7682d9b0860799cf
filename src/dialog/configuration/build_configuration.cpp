// Encoding the validated form as the parameter records of one configuration.
#include <array>
#include <string_view>

#include "dialog/configuration/device_values.h"
#include "dialog/configuration/pending_configuration.h"
#include "dialog/control_ids.h"
#include "dialog/fields/clock_record.h"
#include "dialog/form_values.h"
#include "dialog/loop/loop_state.h"
#include "dialog/usb_dlg.h"
#include "hid/record_queue.h"
#include "params/alert_conversions.h"
#include "params/parameter_records.h"
#include "params/third_channel.h"

namespace {

// Firmware from this high byte on takes only the tool's version.
constexpr uint8_t SHORT_FORM_FW_HIGH = 0x60;

// Appends records to the queue in order. After the first record that does not
// fit nothing more is appended: a configuration with a record missing from
// its middle must never look complete.
class RecordSequence {
public:
    void Append(const ParameterRecord& record) {
        m_complete = m_complete && AppendRecord(record.code, record.payload.data(),
                                                static_cast<uint8_t>(record.payload.size()));
    }
    void Number(uint8_t code, int64_t value) { Append(EncodeNumberRecord(code, value)); }
    // A limit held as a double, in the record's tenths or thousandths.
    void Scaled(uint8_t code, double value, double scale) { Number(code, RecordNumber(value * scale)); }
    template <size_t N>
    void Text(uint8_t code, const std::array<uint8_t, N>& field) {
        Append(EncodeTextRecord(code, std::string_view(reinterpret_cast<const char*>(field.data()), N)));
    }
    bool Complete() const { return m_complete; }

private:
    bool m_complete = true;
};

// The low limit goes before the high one. A type without record codes gets
// no third-channel records at all: any code would name another channel.
void AppendCh3Alerts(RecordSequence& records, CUSBDlg& dlg) {
    const Ch3TypeInfo* info = FindCh3Type(g_ch3Type);
    if (info == nullptr) return;
    records.Scaled(info->lowCode, dlg.Ch3RecordValue(true), info->rawPerBase);
    records.Scaled(info->highCode, dlg.Ch3RecordValue(false), info->rawPerBase);
    records.Append(EncodeFixedRecord(info->reservedCodes[0]));
    records.Append(EncodeFixedRecord(info->reservedCodes[1]));
}

}  // namespace

bool CUSBDlg::BuildConfiguration() {
    if (g_cmdQueueLength != 0) return false;  // the last one is not sent yet
    g_cmdQueue.fill(0);
    ClearRecordQueue();
    const PendingConfiguration& pending = g_pendingConfig;
    RecordSequence records;

    records.Append(EncodeFixedRecord(PARAM_TOOL_VERSION));
    records.Append(EncodeFixedRecord(PARAM_RESERVED_27));
    if (g_fwVersionHi < SHORT_FORM_FW_HIGH) {
        records.Append(EncodeToolStampRecord());
        records.Append(EncodeFixedRecord(PARAM_RESERVED_4A));
        records.Number(PARAM_REPORT_LANGUAGE, pending.language);
        records.Number(PARAM_ENABLE_ALARM, pending.enableAlarm);
        records.Number(PARAM_EXPORT_CSV, pending.exportCsv);
        records.Number(PARAM_TEMP_UNIT, pending.tempUnit);
        records.Number(PARAM_CH3_UNIT, pending.ch3Unit);
        records.Number(PARAM_START_DELAY, int64_t{pending.startDelayMinutes} * 60);
        records.Number(PARAM_LOG_INTERVAL, pending.logIntervalSeconds);
        records.Scaled(PARAM_TEMP_HIGH, g_tempHighC, 10);
        records.Scaled(PARAM_TEMP_LOW, g_tempLowC, 10);
        records.Append(EncodeFixedRecord(PARAM_RESERVED_2F));
        records.Append(EncodeFixedRecord(PARAM_RESERVED_31));
        records.Scaled(PARAM_HUM_HIGH, g_humHigh, 10);
        records.Scaled(PARAM_HUM_LOW, g_humLow, 10);
        records.Append(EncodeFixedRecord(PARAM_RESERVED_37));
        records.Append(EncodeFixedRecord(PARAM_RESERVED_39));
        AppendCh3Alerts(records, *this);
        records.Append(EncodeTimeZoneRecord(60 * pending.tzHours + pending.tzMinutes));
        records.Number(PARAM_DATE_FORMAT, pending.dateFormat);
        records.Append(EncodeFixedRecord(PARAM_POWER_SAVE));  // always off, whatever the box shows
        records.Number(PARAM_ALERT_LED_INTERVAL, pending.alertLedInterval);
        records.Number(PARAM_RECORD_LED_INTERVAL, pending.recordLedInterval);
        records.Text(PARAM_TRADEMARK, pending.trademark);
        records.Text(PARAM_DEVICE_NAME, pending.deviceName);
        records.Text(PARAM_WEBSITE, pending.website);
        records.Text(PARAM_USER_INFO, pending.userInfo);
        records.Text(PARAM_DEVICE_ID, pending.deviceId);
        records.Text(PARAM_PDF_PASSWORD, pending.pdfPassword);
        RefreshClock();  // the clock goes out as late as it can
        records.Append(EncodeClockRecord({g_clock.year, g_clock.month, g_clock.day, g_clock.hour, g_clock.minute,
                                          g_clock.second}));
    }
    records.Append(EncodeFixedRecord(PARAM_END));
    if (!records.Complete()) {
        // Nothing of a configuration that did not fit may go out.
        ClearRecordQueue();
        return false;
    }
    g_configPending = true;
    return true;
}
