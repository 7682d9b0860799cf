// What a screen reader learns of the window: every control that takes the
// focus is named by the text beside it on screen, and the window's children
// come in the order Tab goes through them.
#include <QAccessible>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/dialog_template.h"
#include "params/third_channel.h"
#include "support/upgrade_rig.h"
#include "ui/main_window.h"

namespace {

std::string NameOf(QWidget* widget) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    return control ? control->text(QAccessible::Name).toStdString() : "(no interface)";
}

struct Named {
    int id;
    const char* name;
};
// Edits and lists by the label on their left, check boxes without a text of
// their own by the words beside their box, the start time by the check box
// on its left; a list is not named by the item it shows.
const Named NAMES[] = {
    {IDC_TIME_ZONE, "Time Zone:"},
    {IDC_TEMP_UNIT, "Temp. Unit:"},
    {IDC_START_DELAY, "Start Delay:"},
    {IDC_HUM_LOW, "Low Hum.  Alert:"},
    {IDC_CH3_HIGH, "High Illumination Alert:"},
    {IDC_RECORD_LED_DUTY, "Record LED Flash Duty:"},
    {IDC_DEVICE_ID, "DeviceID:"},
    {IDC_PDF_PASSWORD, "PDF Password:"},
    {IDC_ENABLE_ALARM, "Enable Alarm"},
    {IDC_LOCK_SETTINGS, "Lock Settings"},
    {IDC_EXPORT_CSV, "Export CSV Report"},
    {IDC_AUTO_SETUP, "Automatic Set-up"},
    {IDC_START_TIME, "定时启动"},
    {IDC_CONFIGURE, "Plug Device"},
};

class Accessibility : public ::testing::Test {
protected:
    Accessibility() : window(rig.form(), QString::fromUtf16(DIALOG_CAPTION), DIALOG_WIDTH, DIALOG_HEIGHT) {
        window.show();
    }
    DialogRig rig;
    MainWindow window;
};

TEST_F(Accessibility, FieldsAreNamedByTheirLabels) {
    for (const Named& n : NAMES) {
        EXPECT_EQ(NameOf(window.ControlWidget(n.id)), n.name) << "control " << n.id;
    }
}

TEST_F(Accessibility, AListsNameFollowsItsLabel) {
    rig.PlugAndLoad(LoggerWith(0x5016, CH3_NOISE));
    ASSERT_EQ(rig.Text(IDC_CH3_UNIT_LABEL), u"Noise Unit:");
    EXPECT_EQ(NameOf(window.ControlWidget(IDC_CH3_UNIT)), "Noise Unit:");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window.ControlWidget(IDC_CH3_UNIT));
    EXPECT_EQ(list->role(), QAccessible::ComboBox);
    EXPECT_EQ(list->text(QAccessible::Value), QStringLiteral("dB(A)"));
}

TEST_F(Accessibility, ChildrenComeInTabOrderAndEveryFocusableOneHasAName) {
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(form, nullptr);
    std::vector<QWidget*> read;
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface* child = form->child(i);
        if (!child->state().focusable) continue;
        auto* widget = qobject_cast<QWidget*>(child->object());
        read.push_back(widget);
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << "child " << i << ", a "
                                                               << widget->metaObject()->className();
    }
    std::vector<QWidget*> tabbed;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (w->parentWidget() == &window && (w->focusPolicy() & Qt::TabFocus)) tabbed.push_back(w);
    }
    EXPECT_EQ(read.size(), 29u);  // every control but the labels
    EXPECT_EQ(read, tabbed);
}

}  // namespace
