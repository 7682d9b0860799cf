#pragma once

#include <QColor>
#include <QRect>

class QPainter;
class QWidget;

// The keyboard focus as the window draws it, around the control that has it,
// in its background: Fusion marks the focus of an edit without a frame not
// at all and that of a check box with a faint tint, too little to be seen on
// the blue. The ring lies outside the control, so the control's place and
// its text stay as they are.
constexpr int FOCUS_RING_WIDTH = 2;

// What the ring goes around: the control, with the labels tied to it that lie
// over it (the words beside a check box without a text of its own), in its
// parent's coordinates.
QRect FocusArea(const QWidget& control);

// The pixels the ring around `area` covers.
QRect FocusRingBounds(const QRect& area);

void PaintFocusRing(QPainter& painter, const QRect& area, const QColor& colour);
