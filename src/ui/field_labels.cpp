/*
 * Finds, from the form's dialog rectangles alone, the control that names each field, and either
 * ties the two for a screen reader or returns the name as text. NamerOf scans every control for a
 * label or texted check box on the field's row and picks by position. TieFieldsToLabels makes a
 * label the field's buddy or copies a check box's text as its accessible name. FieldName tidies
 * the namer's text.
 */
#include "ui/field_labels.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// Rows overlap when each starts above the other's end: y 10 height 8 and y 14 height 8 share 14 to
// 17.
bool SameRow(const DialogRect& a, const DialogRect& b) { return a.y < b.y + b.height && b.y < a.y + a.height; }

bool Names(const Control& c) {
    return !c.text.empty() && (c.kind == ControlKind::Label || c.kind == ControlKind::CheckBox);
}

bool IsField(const Control& c) {
    switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::EditCentred:
    case ControlKind::DropDownList:
    case ControlKind::DateTimePicker: return true;
    // A check box with its own text is named by that text and acts as a namer, not as a field.
    case ControlKind::CheckBox: return c.text.empty();
    case ControlKind::Label:
    case ControlKind::PushButton: return false;
    }
    return false;
}

// The index of the control that names `field`; controls.size() when none.
size_t NamerOf(const std::vector<Control>& controls, const Control& field) {
    const DialogRect& f = field.rect;
    size_t namer = controls.size();
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (!Names(c) || !SameRow(c.rect, f)) continue;
        const DialogRect& r = c.rect;
        if (field.kind == ControlKind::CheckBox) {
            // The words start inside the box's rectangle; the nearest wins.
            const bool over = c.kind == ControlKind::Label && r.x > f.x && r.x < f.x + f.width;
            if (over && (namer == controls.size() || r.x < controls[namer].rect.x)) namer = i;
        } else {
            // On the left, ending before the field's middle; the nearest wins.
            const int end = r.x + r.width;
            // For a field at x 100 width 60 (middle 130), a label at x 40 width 80 ends at 120 and
            // qualifies, one ending at 140 does not; of those that qualify, the greatest end wins.
            const bool beside = r.x < f.x && end <= f.x + f.width / 2;
            if (beside && (namer == controls.size() ||
                           end > controls[namer].rect.x + controls[namer].rect.width)) {
                namer = i;
            }
        }
    }
    return namer;
}

}  // namespace

void TieFieldsToLabels(const std::vector<Control>& controls, const std::vector<BoundControl>& bound) {
    for (size_t i = 0; i < controls.size(); ++i) {
        if (!IsField(controls[i])) continue;
        const size_t namer = NamerOf(controls, controls[i]);
        if (namer == controls.size()) continue;
        QWidget* field = bound[i].widget;
        // bound must be indexed as controls, so the namer's widget is at the namer's index.
        if (auto* label = qobject_cast<QLabel*>(bound[namer].widget)) {
            label->setBuddy(field);
        } else if (auto* box = qobject_cast<QCheckBox*>(bound[namer].widget)) {
            field->setAccessibleName(box->text());
        }
    }
}

std::u16string FieldName(const std::vector<Control>& controls, size_t index) {
    if (index >= controls.size() || !IsField(controls[index])) return {};
    const size_t namer = NamerOf(controls, controls[index]);
    if (namer == controls.size()) return {};
    std::u16string name;
    for (const char16_t c : controls[namer].text) {
        // Leading spaces and runs of spaces are dropped, then trailing spaces and colons: "Low
        // Hum. Alert :" becomes "Low Hum. Alert".
        if (c == u' ' && (name.empty() || name.back() == u' ')) continue;
        name += c;
    }
    while (!name.empty() && (name.back() == u' ' || name.back() == u':')) name.pop_back();
    return name;
}
