#include "ui/control_binding.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "ui/dialog_list.h"
#include "ui/form_palette.h"

namespace {

// The form's rectangles were laid out for 宋体 and Windows' controls; Qt's
// fonts and styles take more room, and controls never move or grow. So a
// text wider than the room its control gives it is shown in a smaller size of
// the dialog's font, the largest in which it fits, rather than wrapped after
// a word, scrolled or cut. Below this size a text is no longer readable and
// is left as it is.
constexpr int MIN_FITTED_PIXELS = 9;

void FitFont(QWidget* widget, const QStringList& texts, int room) {
    QFont font = widget->parentWidget()->font();
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const auto widest = [&texts](const QFont& f) {
        const QFontMetrics metrics(f);
        int width = 0;
        for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    while (pixels > MIN_FITTED_PIXELS && widest(font) > room) font.setPixelSize(--pixels);
    if (widget->font() != font) widget->setFont(font);
}

// QLineEdit keeps this much inside its text margins on either side, and a
// pixel after the text for the caret; a text that does not fit scrolls.
constexpr int LINE_EDIT_INNER_MARGIN = 2;
constexpr int CARET_WIDTH = 1;

int LabelRoom(const QLabel* label) { return label->contentsRect().width() - 2 * label->margin(); }

int EditRoom(const QLineEdit* edit) {
    return edit->contentsRect().marginsRemoved(edit->textMargins()).width() - 2 * LINE_EDIT_INNER_MARGIN -
           CARET_WIDTH;
}

// Beside the indicator.
int CheckBoxRoom(const QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
}

// Beside the arrow; the item is drawn a pixel inside the field on either side.
int ListRoom(const QComboBox* list) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.frame = list->hasFrame();
    return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width() -
           2;
}

// A check box takes a click anywhere in its rectangle, as on Windows: the
// three without a text of their own are clicked through the label beside them.
class DialogCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QWidget* CreateLabel(const Control&, size_t, QWidget* parent, UserActions&) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Every label is one line high: a wrapped text would lose its second
    // line, so a wide one is fitted instead (FitFont).
    label->setWordWrap(false);
    // A static control lets clicks through to what lies below it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* CreateEdit(const Control& control, size_t index, QWidget* parent, UserActions& actions) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (control.kind == ControlKind::EditCentred) {
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The numeric fields are a few digits wide and must show every value
        // whole: the inner margin is given back, so the whole rectangle holds
        // the text. The text fields keep it, and scroll.
        edit->setTextMargins(-LINE_EDIT_INNER_MARGIN, 0, -LINE_EDIT_INNER_MARGIN, 0);
    } else {
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    edit->setPalette(EditPalette(edit->palette()));
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [&actions, index](const QString& text) { actions.Typed(index, text); });
    return edit;
}

QWidget* CreateList(const Control&, size_t index, QWidget* parent, UserActions& actions) {
    auto* list = new DialogList(parent);
    list->setEditable(false);
    list->setMaxVisibleItems(30);
    // The open list is a window of its own, whose items Fusion draws as a
    // menu's, in the desktop's menu colours unless the view has its own.
    list->view()->setPalette(OpenListPalette());
    QObject::connect(list, &QComboBox::activated, list, [&actions, index](int item) { actions.Picked(index, item); });
    return list;
}

QWidget* CreateCheckBox(const Control&, size_t index, QWidget* parent, UserActions& actions) {
    auto* box = new DialogCheckBox(parent);
    QObject::connect(box, &QCheckBox::clicked, box, [&actions, index] { actions.Clicked(index); });
    return box;
}

QWidget* CreateButton(const Control&, size_t index, QWidget* parent, UserActions& actions) {
    auto* button = new QPushButton(parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [&actions, index] { actions.Clicked(index); });
    return button;
}

QWidget* CreatePicker(const Control&, size_t, QWidget* parent, UserActions&) {
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return picker;
}

void ApplyLabel(BoundControl& bound, const Control& control, bool) {
    auto* label = static_cast<QLabel*>(bound.widget);
    const QString text = ToQString(control.text);
    // Its font and margins follow from its text alone: a label told of
    // another change (enabling) is not fitted again.
    if (label->text() == text) return;
    label->setText(text);
    FitFont(label, {label->text()}, LabelRoom(label));
    // A fitted text keeps its baseline in line with the labels beside it.
    const int drop = QFontMetrics(label->parentWidget()->font()).ascent() - QFontMetrics(label->font()).ascent();
    label->setContentsMargins(0, std::max(0, drop), 0, 0);
}

void ApplyEdit(BoundControl& bound, const Control& control, bool userTyping) {
    auto* edit = static_cast<QLineEdit*>(bound.widget);
    const QString text = ToQString(control.text);
    const bool textChanged = edit->text() != text;
    if (textChanged) edit->setText(text);
    // Also as the person types: the widest value then stays whole.
    if (bound.kind == ControlKind::EditCentred) FitFont(edit, {text}, EditRoom(edit));
    if (userTyping && !textChanged) {
        bound.selStart = bound.selEnd = -1;
        return;
    }
    if (textChanged || control.selStart != bound.selStart || control.selEnd != bound.selEnd) {
        edit->setSelection(control.selStart, control.selEnd - control.selStart);
        if (control.selStart == control.selEnd) edit->setCursorPosition(control.selEnd);
        bound.selStart = control.selStart;
        bound.selEnd = control.selEnd;
    }
}

void ApplyList(BoundControl& bound, const Control& control, bool) {
    auto* list = static_cast<QComboBox*>(bound.widget);
    QStringList items;
    for (const std::u16string& item : control.items) items << ToQString(item);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    if (shown != items) {
        list->clear();
        list->addItems(items);
        // Any item may be the one shown.
        FitFont(list, items, ListRoom(list));
    }
    list->setCurrentIndex(control.selection);
}

void ApplyCheckBox(BoundControl& bound, const Control& control, bool) {
    auto* box = static_cast<QCheckBox*>(bound.widget);
    if (const QString text = ToQString(control.text); box->text() != text) {
        box->setText(text);
        FitFont(box, {text}, CheckBoxRoom(box));
    }
    box->setChecked(control.check == 1);
}

void ApplyButton(BoundControl& bound, const Control& control, bool) {
    static_cast<QPushButton*>(bound.widget)->setText(ToQString(control.text));
}

void ApplyPicker(BoundControl& bound, const Control& control, bool) {
    // The picker's format strings (dd, MM, yyyy, HH, mm) read the same in Qt.
    if (!control.dateTimeFormat.empty()) {
        static_cast<QDateTimeEdit*>(bound.widget)->setDisplayFormat(ToQString(control.dateTimeFormat));
    }
}

struct KindBinding {
    ControlKind kind;
    QWidget* (*create)(const Control&, size_t, QWidget*, UserActions&);
    void (*apply)(BoundControl&, const Control&, bool userTyping);
};

const KindBinding BINDINGS[] = {
    {ControlKind::Label, &CreateLabel, &ApplyLabel},
    {ControlKind::Edit, &CreateEdit, &ApplyEdit},
    {ControlKind::EditCentred, &CreateEdit, &ApplyEdit},
    {ControlKind::DropDownList, &CreateList, &ApplyList},
    {ControlKind::CheckBox, &CreateCheckBox, &ApplyCheckBox},
    {ControlKind::PushButton, &CreateButton, &ApplyButton},
    {ControlKind::DateTimePicker, &CreatePicker, &ApplyPicker},
};

const KindBinding& BindingOf(ControlKind kind) {
    for (const KindBinding& binding : BINDINGS) {
        if (binding.kind == kind) return binding;
    }
    return BINDINGS[0];
}

}  // namespace

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

BoundControl BindControl(const Control& control, size_t index, QWidget* parent, UserActions& actions) {
    BoundControl bound;
    bound.kind = control.kind;
    bound.widget = BindingOf(control.kind).create(control, index, parent, actions);
    bound.widget->setFocusPolicy(control.kind == ControlKind::Label ? Qt::NoFocus : Qt::StrongFocus);
    return bound;
}

void ApplyControl(BoundControl& bound, const Control& control, bool userTyping) {
    const QSignalBlocker quiet(bound.widget);
    BindingOf(bound.kind).apply(bound, control, userTyping);
    bound.widget->setEnabled(control.enabled);
    bound.widget->setHidden(!control.shown);
}
