// Every text the window shows reads whole in the place its control has: the
// text's advance in the font the widget shows it in, against the width the
// widget gives its text once the style has taken its margins and a check
// box its indicator. The texts are the dialog's own, loaded from simulated
// loggers of each third-channel type, with the widest values a person can
// give the numeric fields.
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>

#include "dialog/dialog_template.h"
#include "dialog/read_back_line.h"
#include "params/block_bytes.h"
#include "params/third_channel.h"
#include "support/upgrade_rig.h"
#include "platform/english_text.h"
#include "ui/about_dialog.h"
#include "ui/main_window.h"
#include "ui/status_line.h"
#include "upgrade/stored_image.h"
#include "upgrade/upgrade_plan.h"

namespace {

// QLineEdit keeps this many pixels inside its text margins on either side,
// and one after the text for the caret; a wider text scrolls.
constexpr int LINE_EDIT_INNER_MARGIN = 2;
constexpr int CARET_WIDTH = 1;

// The texts a widget shows and the width it has for them; nothing for
// widgets whose text may scroll (the left-aligned edits) or that show none.
struct Shown {
    QStringList texts;
    int room = 0;
    int height = INT_MAX;  // of the line, where the widget does not centre it in a taller box
};

std::optional<Shown> ShownBy(QWidget* widget) {
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) return std::nullopt;
        const QRect contents = label->contentsRect();
        return Shown{{label->text()}, contents.width() - 2 * label->margin(), contents.height() - 2 * label->margin()};
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        if (box->text().isEmpty()) return std::nullopt;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return Shown{{box->text()}, style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width()};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (!(edit->alignment() & Qt::AlignHCenter)) return std::nullopt;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
        return Shown{{edit->text()}, contents.width() - 2 * LINE_EDIT_INNER_MARGIN - CARET_WIDTH, contents.height()};
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        // Any item may be the one shown.
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.frame = list->hasFrame();
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        // The label is drawn a pixel inside the field on either side.
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        return Shown{items, field.width() - 2};
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return Shown{{button->text()}, style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width()};
    }
    return std::nullopt;
}

void ExpectWhole(QWidget* widget, const std::string& name) {
    if (!widget->isVisibleTo(widget->window())) return;
    const std::optional<Shown> shown = ShownBy(widget);
    if (!shown) return;
    const QFontMetrics metrics(widget->font());
    EXPECT_LE(metrics.height(), shown->height) << name << ": its line is " << metrics.height() << " px high in "
                                               << shown->height << " px";
    for (const QString& text : shown->texts) {
        const int width = metrics.horizontalAdvance(text);
        EXPECT_LE(width, shown->room) << name << " shows \"" << text.toStdString() << "\" " << width
                                      << " px wide in " << shown->room << " px";
    }
}

// Every control of the window over `form`.
void ExpectEveryTextWhole(MainWindow& window, Form& form) {
    for (size_t i = 0; i < form.Count(); ++i) {
        const Control control = form.At(i);
        const std::string name = (control.id != 0 ? "control " + std::to_string(control.id) : "label") + " at " +
                                 std::to_string(control.rect.x) + "," + std::to_string(control.rect.y);
        ExpectWhole(window.ControlWidgetAt(i), name);
    }
}

// The widest text each numeric field takes from a person: the bounds the
// form is validated against, the temperatures as wide as a logger's range in
// tenths of a degree Celsius (16 bits) can make them in Fahrenheit, and the
// third channel's widest bound (air flow).
struct WidestValue {
    int id;
    std::u16string text;
};
const WidestValue WIDEST_VALUES[] = {
    {IDC_START_DELAY, u"1440"},     {IDC_LOG_INTERVAL, u"86400"},    {IDC_TEMP_LOW, u"-5866.2"},
    {IDC_TEMP_HIGH, u"-5866.2"},    {IDC_HUM_LOW, u"100.0"},         {IDC_HUM_HIGH, u"100.0"},
    {IDC_RECORD_LED_DUTY, u"60"},   {IDC_ALARM_LED_DUTY, u"60"},     {IDC_CH3_LOW, u"999900.0"},
    {IDC_CH3_HIGH, u"999900.0"},
};

// The texts the main button shows besides those a loaded logger gives it.
const std::u16string BUTTON_TEXTS[] = {u"Input Device", u"写入配置(HID)", u"升级中(99%)", u"正在更新固件",
                                       u"配置中..."};

struct LoggerCase {
    uint8_t ch3Type;
    uint32_t capacity;
    const char16_t* interval;
    const char16_t* maxRecordingTime;  // what the interval gives
};
const LoggerCase LOGGERS[] = {
    {CH3_ILLUMINANCE, 32000, u"60", u"Maximum Recording Time:22.2Days/32000points"},
    {CH3_NOISE, 32000, u"1440", u"Maximum Recording Time:533.3Days/32000points"},
    // The widest capacity the block holds (24 bits), at the longest interval.
    {CH3_WIND_SPEED, 0xFFFFFF, u"1440", u"Maximum Recording Time:279620.2Days/16777215points"},
};

class TextFit : public ::testing::Test {
protected:
    static MainWindow* WindowOver(Form& form) {
        auto* window = new MainWindow(form, QString::fromUtf16(DIALOG_CAPTION), DIALOG_WIDTH, DIALOG_HEIGHT);
        window->show();
        return window;
    }
};

// What the line under the form says: verified, not read back, and the
// widest list of settings that differ, the longest names first.
std::vector<std::u16string> ReadBackLines(const Form& form) {
    std::vector<std::pair<size_t, uint8_t>> named;
    for (const ParameterRecordType& type : ParameterRecordTypes()) {
        const size_t length = SettingName(form, type.code).size();
        if (length != 0) named.emplace_back(length, type.code);
    }
    std::sort(named.rbegin(), named.rend());
    ReadBackReport differs;
    differs.outcome = ReadBackOutcome::Differs;
    for (const auto& [length, code] : named) {
        differs.records.push_back({code, RecordReadBack::Differs, {}, {}, 0u, 1u});
    }
    ReadBackReport verified;
    verified.outcome = ReadBackOutcome::Verified;
    return {ReadBackLine(form, verified), ReadBackLine(form, ReadBackReport{}), ReadBackLine(form, differs)};
}

TEST_F(TextFit, TheFormAsItStartsReadsWhole) {
    DialogRig rig;
    std::unique_ptr<MainWindow> window(WindowOver(rig.form()));
    rig.Tick();
    ExpectEveryTextWhole(*window, rig.form());
    for (const std::u16string& text : BUTTON_TEXTS) {
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        rig.form().SetWindowText(IDC_CONFIGURE, text);
        ExpectWhole(window->ControlWidget(IDC_CONFIGURE), "the main button");
    }
    for (const std::u16string& text : ReadBackLines(rig.form())) {
        SCOPED_TRACE(QString::fromStdU16String(text).toStdString());
        rig.form().SetWindowText(IDC_READ_BACK, text);
        ExpectWhole(window->ControlWidget(IDC_READ_BACK), "the read-back line");
    }
}

// The status line wraps its longest texts within its lines: an upgrade
// announced with an image that cannot be used (a folder of the user's own, the
// longest reason), and a refusal of the setting with the longest name.
TEST_F(TextFit, TheStatusLinesLongestTextsReadWhole) {
    DialogRig rig;
    std::unique_ptr<MainWindow> window(WindowOver(rig.form()));
    const FirmwareImageSlot slot{"illuminance.bin", "/home/a-technician/.local/share/datalogger-config/firmware",
                                 nullptr,
                                 u"its header reads variant 255, type 0xFF, version 0xFFFF, not an image for these "
                                 u"loggers (variant 255, type 0xFF, version 0x50xx)"};
    const UpgradePlan unusable{true, &slot, false, 0, slot.problem};
    std::u16string longestName;
    for (const ParameterRecordType& type : ParameterRecordTypes()) {
        const std::u16string name = SettingName(rig.form(), type.code);
        if (name.size() > longestName.size()) longestName = name;
    }
    auto* line = window->findChild<QLabel*>(QStringLiteral("statusLine"));
    ASSERT_NE(line, nullptr);
    const QFontMetrics metrics(line->font());
    for (const std::u16string& text :
         {UpgradeAnnouncement(0x5010, unusable),
          StatusLineText({ButtonStep::OfferedAgain}, true, {ConfigurationEnd::Refused, longestName, {}})}) {
        const QString shown = QString::fromStdU16String(text);
        SCOPED_TRACE(shown.toStdString());
        line->setText(shown);
        const QRect room = line->contentsRect();
        EXPECT_LE(line->heightForWidth(room.width()), room.height());
        for (const QString& word : shown.split(u' ')) EXPECT_LE(metrics.horizontalAdvance(word), room.width());
    }
}

TEST_F(TextFit, EveryLoggersTextsAndEveryUnitReadWhole) {
    for (const LoggerCase& c : LOGGERS) {
        SCOPED_TRACE(QString::fromUtf16(c.maxRecordingTime).toStdString());
        DialogRig rig;
        std::unique_ptr<MainWindow> window(WindowOver(rig.form()));
        std::vector<uint8_t> block = LoggerWith(0x5016, c.ch3Type).Block();
        WriteBlockNumber(block, BLOCK_CAPACITY_POINTS, c.capacity);
        // The alarm on, so that the third channel's unit can be picked.
        WriteBlockNumber(block, BLOCK_SETTINGS_WORD, ReadBlockNumber(block, BLOCK_SETTINGS_WORD) | SET_ALARM_ENABLED);
        rig.PlugAndLoad(SimLogger(block));
        ASSERT_EQ(rig.Button(), u"Configure");

        rig.Type(IDC_LOG_INTERVAL, c.interval);
        rig.Tick();
        ASSERT_EQ(rig.Text(IDC_MAX_REC_TIME), c.maxRecordingTime);
        for (int unit = 0; unit < rig.form().GetCount(IDC_CH3_UNIT); ++unit) {
            SCOPED_TRACE(unit);
            rig.Pick(IDC_CH3_UNIT, unit);
            rig.Tick();
            ASSERT_EQ(rig.form().GetCurSel(IDC_CH3_UNIT), unit);
            ExpectEveryTextWhole(*window, rig.form());
        }
    }
}

TEST_F(TextFit, TheWidestValueOfEveryNumericFieldReadsWhole) {
    DialogRig rig;
    std::unique_ptr<MainWindow> window(WindowOver(rig.form()));
    for (const WidestValue& value : WIDEST_VALUES) {
        rig.Type(value.id, value.text);
        ASSERT_EQ(rig.Text(value.id), value.text);
        ExpectWhole(window->ControlWidget(value.id), "control " + std::to_string(value.id));
    }
}

TEST_F(TextFit, TheAboutBoxReadsWhole) {
    CAboutDlg about;
    about.show();
    const QList<QLabel*> labels = about.findChildren<QLabel*>();
    ASSERT_FALSE(labels.empty());
    for (QLabel* label : labels) ExpectWhole(label, "About line \"" + label->text().toStdString() + "\"");
    for (QPushButton* button : about.findChildren<QPushButton*>()) ExpectWhole(button, "About button");
}

// The texts of the window's that open the About box and that it shows.
struct AboutTexts {
    QString menuEntry;  // the context menu's entry
    QString title;
    QString button;
    QString buttonTip;
};

AboutTexts AboutTextsShown() {
    AboutTexts shown;
    Form form{MainDialogTemplate()};
    MainWindow window(form, QString::fromUtf16(DIALOG_CAPTION), DIALOG_WIDTH, DIALOG_HEIGHT);
    window.show();
    // The menu runs a loop of its own: it is read, then closed, from there.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown.menuEntry = menu->actions().last()->text();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), window.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&window, &event);
    CAboutDlg about;
    shown.title = about.windowTitle();
    const QList<QPushButton*> buttons = about.findChildren<QPushButton*>();
    if (buttons.size() == 1) {
        shown.button = buttons[0]->text();
        shown.buttonTip = buttons[0]->toolTip();
    }
    return shown;
}

// Outside a Chinese locale the About box's entry, title and button show
// their English after the Chinese, which stays whole and first; a keyboard
// user sees it without hovering. A Chinese locale shows the Chinese alone.
TEST(AboutBox, ItsChineseTextsHaveTheirEnglishBesideThem) {
    const struct {
        const char* lang;
        AboutTexts expected;
    } cases[] = {
        {"de_DE.UTF-8",
         {QString::fromUtf16(u"关于 FW(&A)... \u2014 About FW..."), QString::fromUtf16(u"关于FW \u2014 About FW"),
          QString::fromUtf16(u"确定 \u2014 OK"), QStringLiteral("OK")}},
        {"zh_CN.UTF-8",
         {QString::fromUtf16(u"关于 FW(&A)..."), QString::fromUtf16(u"关于FW"), QString::fromUtf16(u"确定"), QString()}},
    };
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        const AboutTexts shown = AboutTextsShown();
        EXPECT_EQ(shown.menuEntry.toStdString(), c.expected.menuEntry.toStdString());
        EXPECT_EQ(shown.title.toStdString(), c.expected.title.toStdString());
        EXPECT_EQ(shown.button.toStdString(), c.expected.button.toStdString());
        EXPECT_EQ(shown.buttonTip.toStdString(), c.expected.buttonTip.toStdString());
    }
}

TEST(AboutBox, NamesEachFirmwareByItsThirdChannel) {
    CAboutDlg about;
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>()) texts.append(label->text());
    for (const char* line : {"FW L: illuminance logger", "(light level, in lux or foot-candles)", "FW N: noise logger",
                             "FW W: wind speed logger"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(line))) << line;
    }
}

}  // namespace
