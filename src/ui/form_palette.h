#pragma once

#include <QColor>
#include <QPalette>

// The dialog's uniform background colour.
inline const QColor DIALOG_BACKGROUND(114, 152, 210);

// The form's colours, whatever the desktop's theme: the texts are drawn on
// the fixed blue background, so they cannot take the desktop's colours (a
// dark theme's light text would be unreadable on it). Every role of every
// group is set, so nothing comes from the desktop palette or the style.
//
// Contrast (relative luminance) of what the form shows:
//   text on the blue, black                          7.1:1
//   disabled text on the blue                        3.6:1
//   text in edits (dark red) on white                5.9:1
//   text in lists and buttons on their light grey   18.3:1
//   disabled text in lists and buttons               4.4:1
//   selected text, white on the highlight           13.7:1
//   items of an open list, black on white           21.0:1
//   the focus ring (the highlight) on the blue       4.7:1
QPalette FormPalette();

// An open drop-down list's colours: the form's, on white like the field it
// opens from.
QPalette OpenListPalette();

// An editable field's colours over the form's: red text on white; disabled,
// the background shows through and the text is the form's disabled text.
QPalette EditPalette(QPalette form);
