#pragma once

#include <QComboBox>

// A drop-down list of the form. A screen reader names it by the label tied to
// it (QLabel::setBuddy) or its accessible name, as it names edits and check
// boxes: Qt's own accessible interface names a list by its current item on
// Linux, so a reader would announce "UTC+08:00" where the field is "Time Zone".
class DialogList : public QComboBox {
    Q_OBJECT

public:
    explicit DialogList(QWidget* parent);
};
