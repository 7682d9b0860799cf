#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "platform/form.h"

class QAction;
class QWidget;

// The window's "Open profile..." (Ctrl+O) and "Save profile..." (Ctrl+S).
// Opening puts the profile into the form as a person would set it, so the
// dialog's handlers and derived displays follow; saving writes the settings
// the form shows. Every problem is one message box, and a profile that does
// not fit changes nothing.
class ProfileMenu : public QObject {
public:
    // The path a person chose; empty when they cancelled.
    using PathChooser = std::function<QString()>;

    // Adds both actions to `window`, so their shortcuts work without the menu.
    ProfileMenu(QWidget& window, Form& form);

    QAction* OpenAction() const { return open_; }
    QAction* SaveAction() const { return save_; }

    // Runs one timer tick of the dialog. The form's reactions to a unit or
    // the alarm come on the next tick, and must be there before the limits
    // are typed. Unset, opening sets the settings without a pause between.
    void SetDialogTick(std::function<void()> tick) { tick_ = std::move(tick); }
    // Replace the file dialogs (QFileDialog by default).
    void SetChoosers(PathChooser openPath, PathChooser savePath);

    void Open();
    void Save();

private:
    QWidget& window_;
    Form& form_;
    QAction* open_;
    QAction* save_;
    std::function<void()> tick_;
    PathChooser openPath_;
    PathChooser savePath_;
};
