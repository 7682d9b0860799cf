// The status line below the form through a firmware upgrade of a simulated
// logger: the English of each of the button's Chinese states, also as the
// button's accessible description, and the plug hint once the logger is gone.
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

#include "window_upgrade_session.h"

namespace {

QString StatusText(MainWindow& window) { return window.findChild<QLabel*>(QStringLiteral("statusLine"))->text(); }

// The status line, which the button's accessible description repeats.
void ExpectStatus(MainWindow& window, const QString& expected) {
    EXPECT_EQ(StatusText(window), expected);
    EXPECT_EQ(window.ControlWidget(IDC_CONFIGURE)->accessibleDescription(), expected);
}

TEST(StatusLine, GivesTheEnglishOfEachStateOfAnUpgradeUnlessTheUserReadsChinese) {
    struct Locale {
        const char* lang;
        bool english;
    };
    for (const Locale locale : {Locale{"de_DE.UTF-8", true}, Locale{"zh_CN.UTF-8", false}}) {
        SCOPED_TRACE(locale.lang);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", locale.lang, 1);
        const auto english = [&](const char* text) { return locale.english ? QString::fromUtf8(text) : QString(); };
        WindowUpgradeSession session;
        session.Run([&](MainWindow& window) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            ExpectStatus(window, QString());
            session.StartAndStallTheUpgrade(window);
            if (testing::Test::HasFatalFailure()) return;
            // The reader's change of the button reaches the window through its loop.
            const QRegularExpression progressText(QStringLiteral("^升级中\\((\\d\\d)%\\)$"));
            ASSERT_TRUE(ProcessEventsUntil([&] { return progressText.match(ButtonText(window)).hasMatch(); }))
                << ButtonText(window).toStdString();
            const QRegularExpressionMatch progress = progressText.match(ButtonText(window));
            const QString percent = QString::number(progress.captured(1).toInt());
            ExpectStatus(window, locale.english ? "Upgrading the firmware: " + percent + "%" : QString());
            session.Resume();
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return ButtonText(window) == RESTARTING && !session.bus.Present(session.id); }));
            ExpectStatus(window, english("The logger restarts with its new firmware..."));
            session.bus.Replug(session.id);
            // While it is written the line says so; the button stays as it is
            // afterwards, and the line says the settings are written.
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURING; }));
            const QString written =
                QStringLiteral("The settings are written. Unplug the logger to configure the next one.");
            const QString writing = english("Writing the settings...");
            EXPECT_TRUE(StatusText(window) == writing || StatusText(window) == written) << StatusText(window).toStdString();
            ASSERT_TRUE(ProcessEventsUntil([&] { return StatusText(window) == written; }));
            ExpectStatus(window, written);
            session.bus.Unplug(session.id);
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == QStringLiteral("Input Device"); }));
            ExpectStatus(window, QStringLiteral("Plug a logger into a USB port."));
        });
    }
}

// An upgrade that ends without the settings written leaves the button as it
// was (its last progress, or "写入配置(HID)" for a field the upgraded logger
// refuses): the line says what became of the logger, in every locale.
TEST(StatusLine, SaysWhatBecameOfAnUpgradeThatWroteNoSettings) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "zh_CN.UTF-8", 1);
    {
        SCOPED_TRACE("the image refused");
        WindowUpgradeSession session;
        session.bus.Modify(session.id, [](SimLogger& l) { l.faults.refuseImageReport = 30; });
        session.Run([&](MainWindow& window) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
            ASSERT_TRUE(ProcessEventsUntil([&] { return !session.messages.Texts().empty(); }));
            ASSERT_TRUE(ProcessEventsUntil([&] { return !StatusText(window).isEmpty(); }));
            EXPECT_EQ(ButtonText(window), QStringLiteral("升级中(02%)"));
            ExpectStatus(window, QStringLiteral("The firmware was not replaced, and the settings were not written. "
                                                "Unplug the logger and plug it in again to retry."));
        });
    }
    {
        SCOPED_TRACE("a field the new firmware refuses");
        WindowUpgradeSession session;
        session.Run([&](MainWindow& window) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            QTest::mouseClick(window.ControlWidget(IDC_ENABLE_ALARM), Qt::LeftButton);  // the limits are checked
            auto* high = qobject_cast<QLineEdit*>(window.ControlWidget(IDC_TEMP_HIGH));
            ASSERT_TRUE(ProcessEventsUntil([&] { return high && high->isEnabled(); }));
            ASSERT_NE(high, nullptr);
            high->selectAll();
            QTest::keyClicks(high, QStringLiteral("60.0"));
            QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
            ASSERT_TRUE(ProcessEventsUntil(
                [&] { return ButtonText(window) == RESTARTING && !session.bus.Present(session.id); }));
            // The new firmware measures no higher than 50 °C.
            session.bus.Modify(session.id, [](SimLogger& l) { LowerTemperatureRange(l, 500); });
            session.bus.Replug(session.id);
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == QStringLiteral("写入配置(HID)"); }));
            ExpectStatus(window, QStringLiteral("upgraded; not written: High Temp. Alert"));
            EXPECT_EQ(session.messages.Texts().size(), 1u);
        });
    }
}

}  // namespace
