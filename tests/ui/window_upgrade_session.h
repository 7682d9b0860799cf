#pragma once
// The window's tests of a firmware upgrade: their session and what they wait for.
#include <QPushButton>
#include <QtTest/QTest>

#include <functional>

#include "dialog/dialog_template.h"
#include "qt_wait.h"
#include "sim/stand_in_images.h"
#include "support/configuration_codes.h"
#include "support/upgrade_rig.h"
#include "ui/main_window.h"
#include "ui/qt_front_end.h"
#include "upgrade/stored_image.h"

inline constexpr size_t BLOCK_READS = 9;      // the parameter block in chunks of 58
inline constexpr int STALLED_AT_REPORT = 20;  // image reports the logger answers before it falls silent
inline const QString CONFIGURE = QStringLiteral("Configure");
inline const QString RESTARTING = QStringLiteral("正在更新固件");
inline const QString CONFIGURING = QStringLiteral("配置中...");

inline QString ButtonText(MainWindow& window) {
    return qobject_cast<QPushButton*>(window.ControlWidget(IDC_CONFIGURE))->text();
}

// The program's dialog and window over one simulated noise logger, due for
// an upgrade unless its `firmware` is already the image's. Its restart lasts
// until the test plugs it back, so that every state of the upgrade can be
// looked at for as long as needed.
class WindowUpgradeSession {
public:
    explicit WindowUpgradeSession(uint16_t firmware = 0x5010) {
        SetHidAccess(&bus);
        InstallStandInImages();
        SimLogger logger = LoggerWith(firmware, 1);
        logger.restartDelay = std::chrono::hours(1);
        id = bus.Plug(std::move(logger));
    }
    ~WindowUpgradeSession() { SetHidAccess(nullptr); }

    // Runs the dialog modally; `script` runs in its loop once the window is
    // open. Returns when the dialog's run has returned. A script that stops
    // early leaves the window open: it is then ended here, without a question.
    void Run(const std::function<void(MainWindow&)>& script) {
        QtFrontEnd frontEnd(boxes);
        frontEnd.onOpened = [&](MainWindow& window) {
            window.SetCloseQuestion([this](QWidget& parent) {
                ++questions;
                return answer(parent);
            });
            script(window);
            if (window.isVisible()) {
                window.SetImageBeingSent(nullptr);
                window.reject();
            }
        };
        CUSBDlg dlg(frontEnd.Timer());
        form = &dlg.form();
        frontEnd.DoModal(dlg);
        form = nullptr;
        returned = true;
    }

    // Waits for the loaded logger, makes it fall silent partway through the
    // image, presses Configure and waits until the image stalls there.
    void StartAndStallTheUpgrade(MainWindow& window) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
        bus.Modify(id, [](SimLogger& l) {
            l.faults.silentFromReport = BLOCK_READS + STALLED_AT_REPORT;
            l.faults.silentAnswers = -1;
        });
        QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
        ASSERT_TRUE(ProcessEventsUntil([&] {
            return g_upgradeState.load() == UPGRADE_SENDING &&
                   bus.Received(id).size() >= BLOCK_READS + STALLED_AT_REPORT;
        }));
    }

    // The logger answers again; the image goes on.
    void Resume() {
        bus.Modify(id, [](SimLogger& l) { l.faults.silentAnswers = 0; });
    }

    // The rest of an upgrade that was let go on: the restart text, the
    // logger back with the new firmware, and its configuration.
    void ExpectTheUpgradeToComplete(MainWindow& window) {
        // The button turns as the closing command is made, before the reader
        // has written it: the logger is plugged back once it has left.
        ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == RESTARTING && !bus.Present(id); }));
        bus.Replug(id);
        ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURING; }));
        EXPECT_EQ(bus.Image(id), std::vector<uint8_t>(STAND_IN_NOISE_IMAGE.begin(), STAND_IN_NOISE_IMAGE.end()));
        EXPECT_EQ(bus.Block(id)[BLOCK_FW_VERSION_LOW.offset], 0x16);
        std::vector<uint8_t> codes;
        for (const Report& r : bus.Received(id)) codes.push_back(r[REPORT_CODE]);
        EXPECT_EQ(LastCodes(codes, WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
        EXPECT_TRUE(messages.Texts().empty());
    }

    SimBus bus;
    int id = 0;
    Form* form = nullptr;  // the dialog's, while it runs
    QtMessageBoxHost boxes;
    RecordedMessages messages;  // in the place of the Qt boxes: none may wait for a person
    std::function<bool(QWidget&)> answer = [](QWidget&) { return false; };
    int questions = 0;
    bool returned = false;
};
