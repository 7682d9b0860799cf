#include "ui/form_palette.h"

namespace {

const QColor BLACK(0, 0, 0);
const QColor WHITE(255, 255, 255);
// Fusion's light grey: lists and buttons look as they do on a light desktop.
const QColor CONTROL_GREY(239, 239, 239);
// A dark slate of the background's hue: dimmer than the black of enabled
// texts, yet legible on the blue.
const QColor DISABLED_ON_BLUE(48, 62, 88);
const QColor DISABLED_ON_GREY(110, 110, 110);
// Selections, and the ring around the control that has the keyboard focus.
const QColor HIGHLIGHT(0, 40, 110);
// The editable fields' text is the form's own red on white (4.0:1), whatever
// the desktop's colours.
const QColor EDIT_TEXT(255, 0, 0);

struct RoleColours {
    QPalette::ColorRole role;
    QColor enabled;   // active and inactive: the form looks the same in the background
    QColor disabled;
};

const RoleColours ROLES[] = {
    {QPalette::Window, DIALOG_BACKGROUND, DIALOG_BACKGROUND},
    {QPalette::WindowText, BLACK, DISABLED_ON_BLUE},
    {QPalette::Base, WHITE, CONTROL_GREY},
    {QPalette::AlternateBase, CONTROL_GREY, CONTROL_GREY},
    {QPalette::Text, BLACK, DISABLED_ON_BLUE},
    {QPalette::PlaceholderText, DISABLED_ON_GREY, DISABLED_ON_GREY},
    {QPalette::Button, CONTROL_GREY, CONTROL_GREY},
    {QPalette::ButtonText, BLACK, DISABLED_ON_GREY},
    {QPalette::BrightText, WHITE, WHITE},
    // The bevels Fusion draws lists and buttons with, from the light grey.
    {QPalette::Light, WHITE, WHITE},
    {QPalette::Midlight, QColor(202, 202, 202), QColor(202, 202, 202)},
    {QPalette::Mid, QColor(184, 184, 184), QColor(184, 184, 184)},
    {QPalette::Dark, QColor(159, 159, 159), QColor(159, 159, 159)},
    {QPalette::Shadow, QColor(118, 118, 118), QColor(118, 118, 118)},
    {QPalette::Highlight, HIGHLIGHT, DISABLED_ON_GREY},
    {QPalette::HighlightedText, WHITE, WHITE},
    {QPalette::Link, HIGHLIGHT, DISABLED_ON_BLUE},
    {QPalette::LinkVisited, HIGHLIGHT, DISABLED_ON_BLUE},
    {QPalette::ToolTipBase, QColor(255, 255, 220), QColor(255, 255, 220)},
    {QPalette::ToolTipText, BLACK, BLACK},
};

}  // namespace

QPalette FormPalette() {
    QPalette palette;
    // Roles a later Qt adds take the highlight rather than the desktop's.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        palette.setColor(QPalette::All, static_cast<QPalette::ColorRole>(role), HIGHLIGHT);
    }
    for (const RoleColours& colours : ROLES) {
        palette.setColor(QPalette::Active, colours.role, colours.enabled);
        palette.setColor(QPalette::Inactive, colours.role, colours.enabled);
        palette.setColor(QPalette::Disabled, colours.role, colours.disabled);
    }
    return palette;
}

QPalette OpenListPalette() {
    QPalette palette = FormPalette();
    palette.setColor(QPalette::Window, WHITE);
    return palette;
}

QPalette EditPalette(QPalette form) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        form.setColor(group, QPalette::Base, WHITE);
        form.setColor(group, QPalette::Text, EDIT_TEXT);
    }
    form.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    return form;
}
