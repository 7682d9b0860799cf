// The read-back line ("Written and verified: you can unplug the logger.")
// speaks of the form as it was written. A change of a setting afterwards, by
// hand or by a profile, takes it away, since the form no longer matches the
// logger; the ticks that steer only the tool's own work leave it.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include "window_upgrade_session.h"

namespace {

QString ReadBackText(MainWindow& window) { return qobject_cast<QLabel*>(window.ControlWidget(IDC_READ_BACK))->text(); }

TEST(WrittenLine, GoesWithAChangeOfASettingAfterTheWrite) {
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("freezer.json"));
    std::ofstream(profile.toStdString())
        << R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Freezer"}})";
    const struct {
        const char* what;
        std::function<void(MainWindow&, Form&)> change;
        bool lineStays;
    } cases[] = {
        {"typing in a field",
         [](MainWindow& window, Form&) {
             QTest::keyClicks(window.ControlWidget(IDC_DEVICE_NAME), QStringLiteral("2"));
         },
         false},
        {"picking a list's item", [](MainWindow&, Form& form) { form.UserPicks(IDC_DATE_FORMAT, 1); }, false},
        {"ticking a setting", [](MainWindow&, Form& form) { form.UserClicks(IDC_EXPORT_CSV); }, false},
        {"opening a profile",
         [&](MainWindow& window, Form&) {
             window.Profiles().SetChoosers([&] { return profile; }, [] { return QString(); });
             window.Profiles().OpenAction()->trigger();
         },
         false},
        {"ticking Lock Settings", [](MainWindow&, Form& form) { form.UserClicks(IDC_LOCK_SETTINGS); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowUpgradeSession session(0x5016);
        session.Run([&](MainWindow& window) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
            ASSERT_TRUE(ProcessEventsUntil([&] { return !ReadBackText(window).isEmpty(); }));
            ASSERT_EQ(ReadBackText(window), QStringLiteral("Written and verified: you can unplug the logger."));
            c.change(window, *session.form);
            EXPECT_EQ(ReadBackText(window).isEmpty(), !c.lineStays) << ReadBackText(window).toStdString();
        });
        EXPECT_TRUE(session.messages.Texts().empty());
    }
}

}  // namespace
