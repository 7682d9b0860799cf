/*
 * Computes and paints the ring that marks keyboard focus: the area is the control widened by buddy
 * labels that overlap it, and the ring is four bars FOCUS_RING_WIDTH thick just outside that area.
 */
#include "ui/focus_ring.h"

#include <QLabel>
#include <QPainter>

QRect FocusArea(const QWidget& control) {
    QRect area = control.geometry();
    if (const QWidget* parent = control.parentWidget()) {
        for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // Only buddies overlapping the control are added, so a label beside an edit stays
            // outside the ring.
            if (label->buddy() == &control && label->geometry().intersects(control.geometry())) {
                area |= label->geometry();
            }
        }
    }
    return area;
}

QRect FocusRingBounds(const QRect& area) {
    return area.adjusted(-FOCUS_RING_WIDTH, -FOCUS_RING_WIDTH, FOCUS_RING_WIDTH, FOCUS_RING_WIDTH);
}

void PaintFocusRing(QPainter& painter, const QRect& area, const QColor& colour) {
    const QRect outer = FocusRingBounds(area);
    const int w = FOCUS_RING_WIDTH;
    // Top and bottom bars span the outer width and so fill the corners; the side bars cover only
    // the area's height.
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), w), colour);
    painter.fillRect(QRect(outer.left(), area.bottom() + 1, outer.width(), w), colour);
    painter.fillRect(QRect(outer.left(), area.top(), w, area.height()), colour);
    painter.fillRect(QRect(area.right() + 1, area.top(), w, area.height()), colour);
}
