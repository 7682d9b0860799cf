// The status line below the form through a firmware upgrade of a simulated
// logger: the upgrade announced before the press, the English of each of
// the button's Chinese states, also as the button's accessible description,
// what became of a configuration that wrote nothing, and the plug hint once
// the logger is gone.
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

#include "upgrade/stored_image.h"
#include "window_upgrade_session.h"

namespace {

QString StatusText(MainWindow& window) { return window.findChild<QLabel*>(QStringLiteral("statusLine"))->text(); }
QString ReadBackText(MainWindow& window) { return qobject_cast<QLabel*>(window.ControlWidget(IDC_READ_BACK))->text(); }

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
            // Before the press, in every locale: what the press does first.
            ExpectStatus(window, QStringLiteral("Firmware V5.010: Configure first upgrades it to V5.016 (the "
                                                "image's version), then writes the settings."));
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
            // afterwards, and one line says the settings are written: the
            // read-back line on the form, and not this one besides.
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURING; }));
            const QString writing = english("Writing the settings...");
            EXPECT_TRUE(StatusText(window) == writing || StatusText(window).isEmpty()) << StatusText(window).toStdString();
            ASSERT_TRUE(ProcessEventsUntil([&] { return !ReadBackText(window).isEmpty(); }));
            EXPECT_EQ(ReadBackText(window), QStringLiteral("Written and verified: you can unplug the logger."));
            ExpectStatus(window, QString());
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
            // Past the announcement the press took away.
            ASSERT_TRUE(
                ProcessEventsUntil([&] { return ButtonText(window) != CONFIGURE && !StatusText(window).isEmpty(); }));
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

// While the button offers "Configure" the line says what the press does
// first, in every locale; a logger unplugged takes its announcement with it.
TEST(StatusLine, AnnouncesAnUpgradeDueForTheLoggerLoaded) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "zh_CN.UTF-8", 1);
    const struct {
        const char* what;
        uint16_t firmware;
        bool imageUsable;
        QString said;
    } cases[] = {
        {"due, its image usable", 0x5010, true,
         QStringLiteral("Firmware V5.010: Configure first upgrades it to V5.016 (the image's version), then writes "
                        "the settings.")},
        {"due, its image unusable", 0x5010, false,
         QStringLiteral("Firmware V5.010 is older than V5.016, but the image \"noise.bin\" in \"/nowhere\" cannot be "
                        "used (no such file): Configure writes only the settings.")},
        {"not due", 0x5016, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowUpgradeSession session(c.firmware);
        if (!c.imageUsable) g_noiseImage.Refuse("/nowhere", u"no such file");
        session.Run([&](MainWindow& window) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            ExpectStatus(window, c.said);
            session.bus.Unplug(session.id);
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == QStringLiteral("Input Device"); }));
            ExpectStatus(window, QStringLiteral("Plug a logger into a USB port."));
            session.bus.Plug(LoggerWith(0x5016, 1));
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            ExpectStatus(window, QString());
        });
    }
}

// A field refused before anything was sent: the button offers "写入配置(HID)"
// again, and the line says that nothing was written, which setting was
// refused and that a press retries, in every locale. Corrected, a press writes.
TEST(StatusLine, AfterARefusedFieldSaysNothingWasWrittenAndThatAPressRetries) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const char* lang : {"de_DE.UTF-8", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(lang);
        setenv("LANG", lang, 1);
        WindowUpgradeSession session(0x5016);
        session.Run([&](MainWindow& window) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            auto* delay = qobject_cast<QLineEdit*>(window.ControlWidget(IDC_START_DELAY));
            ASSERT_NE(delay, nullptr);
            delay->selectAll();
            QTest::keyClicks(delay, QStringLiteral("5000"));
            QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == QStringLiteral("写入配置(HID)"); }));
            ExpectStatus(window, QStringLiteral("Nothing was written: Start Delay was refused. Correct it and press "
                                                "the button to write the settings."));
            EXPECT_EQ(session.messages.Texts().size(), 1u);
            delay->selectAll();
            QTest::keyClicks(delay, QStringLiteral("30"));
            QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
            ASSERT_TRUE(ProcessEventsUntil([&] { return !ReadBackText(window).isEmpty(); }));
            EXPECT_EQ(ReadBackText(window), QStringLiteral("Written and verified: you can unplug the logger."));
            ExpectStatus(window, QString());
        });
    }
}

}  // namespace
