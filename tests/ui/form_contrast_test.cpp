// The form reads on its blue whatever the desktop's theme: the contrast
// (relative luminance, as WCAG defines it) of the colours the window paints,
// sampled from its pixels, under a light and a dark desktop palette installed
// before the window is made.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "contrast.h"
#include "dialog/dialog_template.h"
#include "qt_wait.h"
#include "support/dialog_rig.h"
#include "ui/main_window.h"

namespace {

// A dark desktop, every role its own: light texts on dark greys, a bright
// selection.
QPalette DarkDesktop() {
    // The nine-argument QPalette constructor takes window text, button, light, dark, mid, text,
    // bright text, base and window in that order. So both kinds of text are the near-white, field
    // bases are the darkest grey and the window and buttons the middle grey, and the constructor
    // derives the roles not given.
    const QColor light(252, 252, 252), grey(49, 54, 59), darker(35, 38, 41), dim(98, 108, 118);
    QPalette p(light, grey, grey.lighter(150), darker, grey.lighter(120), light, Qt::white, darker, grey);
    // Only the Disabled group gets the dim text. The Active and Inactive groups keep the
    // near-white, so a disabled control differs from an enabled one on this desktop.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, dim);
    }
    // setColor without a group sets the colour in every group, so focus does not change the
    // selection colour.
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    p.setColor(QPalette::HighlightedText, light);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::ToolTipBase, grey);
    p.setColor(QPalette::ToolTipText, light);
    return p;
}

// One installed desktop: the name goes into SCOPED_TRACE and the printed lines, and the palette is
// installed before the window is made.
struct Desktop {
    const char* name;
    QPalette palette;
};

// Fusion's own palette is what a desktop without a theme of its own gives.
const Desktop* Desktops() {
    // Built once, on the first call. The Fusion style is a temporary that the unique_ptr deletes
    // at the end of the initializer, after its palette has been copied.
    static const Desktop desktops[] = {
        {"light", std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("Fusion")))->standardPalette()},
        {"dark", DarkDesktop()},
    };
    return desktops;
}
// Must equal the number of entries in Desktops(); every loop indexes that array from 0 to DESKTOPS
// - 1.
constexpr int DESKTOPS = 2;

// Where a control draws its text, in the window's coordinates.
QRect TextArea(QWidget* widget) {
    // Controls other than these three kinds keep their whole rect. The options are filled from the
    // widget's own state by initFrom so the style computes the rect the widget paints.
    QStyle* style = widget->style();
    QRect area = widget->rect();
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        area = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.frame = list->hasFrame();
        area = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        area = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    // pos() is relative to the parent, so the result matches a grab of the window only for
    // controls whose parent is the window itself.
    return area.translated(widget->pos());
}

// AsLoaded measures the control as the load left it. Disabled disables it just for the shot, and
// Selected fills it and selects all of it first.
enum class State { AsLoaded, Disabled, Selected };

// least is the smallest contrast ratio that passes, on the WCAG scale from 1 to 21.
struct TextCase {
    const char* what;
    int id;
    State state;
    double least;
};
// Disabled texts are to stay legible, not to read as well as the others. The
// editable fields keep the form's red on white, 4.0:1.
const TextCase TEXTS[] = {
    {"label on the blue", IDC_FW_VERSION, State::AsLoaded, 4.5},
    {"fitted label on the blue", IDC_MAX_REC_TIME, State::AsLoaded, 4.5},
    {"check box on the blue", IDC_AUTO_SETUP, State::AsLoaded, 4.5},
    {"edit", IDC_LOG_INTERVAL, State::AsLoaded, 3.9},
    {"list", IDC_TIME_ZONE, State::AsLoaded, 4.5},
    {"button", IDC_CONFIGURE, State::AsLoaded, 4.5},
    {"selected text in an edit", IDC_DEVICE_NAME, State::Selected, 4.5},
    {"disabled edit on the blue", IDC_DEVICE_ID, State::AsLoaded, 3.0},
    {"disabled check box on the blue", IDC_AUTO_SETUP, State::Disabled, 3.0},
    {"disabled list", IDC_TIME_ZONE, State::Disabled, 3.0},
    {"disabled button", IDC_CONFIGURE, State::Disabled, 3.0},
};

struct FocusCase {
    const char* what;
    int id;
    const char16_t* words;  // a label the ring goes around too, or null
};
const FocusCase FOCUSES[] = {
    {"edit", IDC_LOG_INTERVAL, nullptr},
    {"list", IDC_TIME_ZONE, nullptr},
    {"check box", IDC_AUTO_SETUP, nullptr},
    {"check box and the words beside it", IDC_ENABLE_ALARM, u"Enable Alarm"},
    {"button", IDC_CONFIGURE, nullptr},
};

// The window over a loaded logger (alarm off, so the alert fields are
// disabled), made after `desktop` was installed as the application's palette.
class FormContrast : public ::testing::Test {
protected:
    // The palette is application-wide, so without the restore in TearDown the dark desktop would
    // stay installed for the tests that run later.
    void SetUp() override { saved_ = QApplication::palette(); }
    void TearDown() override { QApplication::setPalette(saved_); }

    // The order in the constructor matters: the palette is installed before MainWindow is built,
    // so the window is made under the desktop, and focus goes back to the window last.
    struct Shown {
        DialogRig rig;
        std::unique_ptr<MainWindow> window;
        explicit Shown(const Desktop& desktop) {
            QApplication::setPalette(desktop.palette);
            window = std::make_unique<MainWindow>(rig.form(), QString::fromUtf16(DIALOG_CAPTION), DIALOG_WIDTH,
                                                  DIALOG_HEIGHT);
            window->show();
            window->activateWindow();
            // EXPECT and not ASSERT: a window that does not become active within the 5000 is
            // reported, but the constructor still loads the logger.
            EXPECT_TRUE(ProcessEventsUntil([&] { return window->isActiveWindow(); }, 5000));
            rig.PlugAndLoad();
            EXPECT_EQ(rig.Button(), u"Configure");
            // Nothing on the form has the focus: no caret blinks, no ring.
            window->setFocus();
        }
        // Pending events are processed first so that changes just made on the form are painted
        // before the grab. RGB32 gives every shot one format for the pixel comparisons.
        QImage Shot() {
            QApplication::processEvents();
            return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        // Returns the first label whose text matches exactly, or null when none does.
        QLabel* Label(const char16_t* text) {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->text() == QString::fromUtf16(text)) return label;
            }
            return nullptr;
        }
    };

private:
    QPalette saved_;
};

TEST_F(FormContrast, EveryTextReadsOnWhatItIsDrawnOn) {
    for (int d = 0; d < DESKTOPS; ++d) {
        const Desktop& desktop = Desktops()[d];
        SCOPED_TRACE(desktop.name);
        Shown shown(desktop);
        Form& form = shown.rig.form();
        for (const TextCase& c : TEXTS) {
            SCOPED_TRACE(c.what);
            QWidget* widget = shown.window->ControlWidget(c.id);
            // Each disabled control is enabled again after its shot, so the check box, list and
            // button measured disabled are measured as loaded in their own cases too.
            if (c.state == State::Disabled) form.EnableWindow(c.id, false);
            if (c.state == State::Selected) {
                // Wide enough that the selection covers most of the field.
                form.SetWindowText(c.id, std::u16string(30, u'M'));
                form.SetFocus(c.id);
                // Selects all 30 characters typed above, from 0 to 30.
                form.SetSel(c.id, 0, 30);
            }
            const double ratio = TextContrast(shown.Shot(), TextArea(widget));
            // Every ratio is printed, passing or not, so a run shows how close each text is to its
            // limit.
            std::printf("contrast, %s desktop: %-32s %5.2f:1\n", desktop.name, c.what, ratio);
            EXPECT_GE(ratio, c.least);
            if (c.state == State::Disabled) form.EnableWindow(c.id, true);
            // Taking the focus back ends the selection case's focus before the next control is
            // shot.
            shown.window->setFocus();
        }
    }
}

TEST_F(FormContrast, AnOpenListsItemsRead) {
    for (int d = 0; d < DESKTOPS; ++d) {
        const Desktop& desktop = Desktops()[d];
        SCOPED_TRACE(desktop.name);
        Shown shown(desktop);
        auto* list = qobject_cast<QComboBox*>(shown.window->ControlWidget(IDC_TIME_ZONE));
        // The popup is a separate window, so the view is grabbed on its own rather than through
        // the main window.
        list->showPopup();
        QAbstractItemView* view = list->view();
        ASSERT_TRUE(ProcessEventsUntil([&] { return view->isVisible(); }, 5000));
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const struct {
            const char* what;
            int row;
        } items[] = {{"item of an open list", list->currentIndex() + 1},
                     {"chosen item of an open list", list->currentIndex()}};
        for (const auto& item : items) {
            SCOPED_TRACE(item.what);
            const QRect area = view->visualRect(view->model()->index(item.row, 0));
            // visualRect is in viewport coordinates; adding the viewport's position puts it into
            // the coordinates of the view's grab.
            const double ratio = TextContrast(shot, area.translated(view->viewport()->pos()));
            std::printf("contrast, %s desktop: %-32s %5.2f:1\n", desktop.name, item.what, ratio);
            EXPECT_GE(ratio, 4.5);
        }
        list->hidePopup();
    }
}

TEST_F(FormContrast, TheKeyboardFocusShowsAroundEveryKindOfControl) {
    for (int d = 0; d < DESKTOPS; ++d) {
        const Desktop& desktop = Desktops()[d];
        SCOPED_TRACE(desktop.name);
        Shown shown(desktop);
        for (const FocusCase& c : FOCUSES) {
            SCOPED_TRACE(c.what);
            QWidget* control = shown.window->ControlWidget(c.id);
            // Geometry is in the parent's coordinates. For a check box whose words are a separate
            // label, the union covers both, because the ring is expected around the pair.
            QRect area = control->geometry();
            if (c.words) {
                QLabel* words = shown.Label(c.words);
                ASSERT_NE(words, nullptr);
                area |= words->geometry();
            }
            // The before shot is taken with the focus on the window, so it has no ring. The
            // control then takes the focus as a Tab press would give it.
            shown.window->setFocus();
            const QImage before = shown.Shot();
            control->setFocus(Qt::TabFocusReason);
            const QImage after = shown.Shot();
            // Every pixel just outside the control changes, as the focused
            // and unfocused states compare.
            const QRect path = area.adjusted(-1, -1, 1, 1);
            // 21 is the greatest ratio the WCAG formula gives (white against black), so any pixel
            // compared lowers it.
            double least = 21;
            for (int x = path.left(); x <= path.right(); ++x) {
                for (int y : {path.top(), path.bottom()}) {
                    least = std::min(least, Contrast(after.pixelColor(x, y), before.pixelColor(x, y)));
                }
            }
            for (int y = path.top(); y <= path.bottom(); ++y) {
                for (int x : {path.left(), path.right()}) {
                    least = std::min(least, Contrast(after.pixelColor(x, y), before.pixelColor(x, y)));
                }
            }
            std::printf("contrast, %s desktop: focus ring around a %-24s %5.2f:1\n", desktop.name, c.what, least);
            EXPECT_GE(least, 3.0);
        }
    }
}

TEST_F(FormContrast, TheFormLooksTheSameOnEveryDesktop) {
    QImage shots[DESKTOPS];
    // Each Shown is a temporary destroyed right after its shot, so one window exists at a time and
    // each is made under its own palette.
    for (int d = 0; d < DESKTOPS; ++d) shots[d] = Shown(Desktops()[d]).Shot();
    // QImage equality compares size, format and every pixel, so any difference the palette makes
    // fails here.
    EXPECT_EQ(shots[0], shots[1]);
}

}  // namespace
