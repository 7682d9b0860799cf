#pragma once

#include <QLabel>

#include <string>
#include <string_view>

// The line below the form. While the main button shows one of its Chinese
// states it gives the state's English ("升级中(42%)": "Upgrading the
// firmware: 42%"), unless the user's locale is a Chinese one; while no
// logger is attached it says how to attach one (a hint that has no Chinese
// text of the logger's, so it is shown in every locale). Otherwise it is
// empty.
class StatusLine : public QLabel {
public:
    explicit StatusLine(QWidget* parent);

    // The main button shows `text` now. The line, and the button's
    // accessible description, change only when the text did.
    void FollowButton(const std::u16string& text, QWidget& button);

private:
    std::u16string button_;
    bool followed_ = false;
};

// What the status line says while the main button shows `button`.
std::u16string StatusLineText(std::u16string_view button, bool englishWanted);
