// A logger that holds back the acknowledgement of a write (as while it
// erases its flash) keeps hidraw's write from returning for seconds. The
// window goes on painting meanwhile, the report reaches the logger once, and
// the configuration goes on when the write ends.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "dialog/control_ids.h"
#include "dialog/usb_dlg.h"
#include "hid/hid_protocol.h"
#include "qt_wait.h"
#include "sim/sim_bus.h"
#include "support/recorded_messages.h"
#include "ui/main_window.h"
#include "ui/qt_front_end.h"

namespace {

using namespace std::chrono_literals;

QString ButtonText(MainWindow& window) {
    return qobject_cast<QPushButton*>(window.ControlWidget(IDC_CONFIGURE))->text();
}

// Counts the paints the window gets while a write is held.
class PaintsWhileHeld : public QObject {
public:
    PaintsWhileHeld(SimBusControls& bus, int id) : bus_(bus), id_(id) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && bus_.WriteHeld(id_)) ++count;
        return false;
    }
    int count = 0;

private:
    SimBusControls& bus_;
    int id_;
};

TEST(HeldWrite, TheWindowPaintsTheReportGoesOnceAndTheConfigurationGoesOn) {
    SimBus bus;
    SetHidAccess(&bus);
    const int id = bus.Plug();
    QtMessageBoxHost boxes;
    RecordedMessages messages;  // in the place of the Qt boxes: none may wait for a person
    QtFrontEnd frontEnd(boxes);
    PaintsWhileHeld paints(bus, id);
    bool configured = false;
    frontEnd.onOpened = [&](MainWindow& window) {
        window.installEventFilter(&paints);
        // Something to paint all the time, as a clock or a progress bar has.
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
        repaint.start(20);
        ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == QStringLiteral("Configure"); }));
        bus.SlowWrites(id, 1, 2000ms);
        QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
        configured = ProcessEventsUntil(
            [&] {
                // Written and read back: the line below the form says so.
                return !qobject_cast<QLabel*>(window.ControlWidget(IDC_READ_BACK))->text().isEmpty();
            },
            30000);
        window.reject();
    };
    {
        CUSBDlg dlg(frontEnd.Timer());
        frontEnd.DoModal(dlg);
    }
    SetHidAccess(nullptr);

    ASSERT_TRUE(configured);
    EXPECT_GT(paints.count, 3);
    // Every record of the configuration reached the logger once: the one
    // held was not written a second time when the link asked again.
    std::map<std::pair<uint8_t, uint8_t>, int> reports;  // by code and chunk offset
    for (const Report& report : bus.Received(id)) {
        if (report[REPORT_CODE] != CMD_READ_PARAMETERS) ++reports[{report[REPORT_CODE], report[REPORT_OFFSET]}];
    }
    ASSERT_GT(reports.size(), 20u);
    for (const auto& [report, times] : reports) EXPECT_EQ(times, 1) << "code " << int(report.first);
    EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace
