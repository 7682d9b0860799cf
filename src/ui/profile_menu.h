#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "platform/dialog_controls.h"

class QAction;
class QWidget;

// The window's "Open profile..." (Ctrl+O) and "Save profile..." (Ctrl+S).
// Opening puts the profile into the form as a person would set it, so the
// dialog's handlers and derived displays follow; saving writes the settings
// the form shows. Every problem is one message box, and a profile that does
// not fit changes nothing. A form that holds only the tool's defaults (no
// logger's settings, no profile's) is saved only when the person confirms it:
// a profile of defaults saved by mistake would configure loggers with them.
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
    // Whether a logger's settings are on the form. Unset, they always are.
    void SetLoggerSettingsLoaded(std::function<bool()> loaded) { loggerSettingsLoaded_ = std::move(loaded); }
    // Asks whether to save a form that holds only the tool's defaults; true
    // saves. The tool's own Save/Cancel question unless replaced.
    void SetDefaultsQuestion(std::function<bool(QWidget& parent)> ask) { defaultsQuestion_ = std::move(ask); }

    void Open();
    // Saves the settings the form shows now, once a file is chosen.
    void Save();
    // A logger has been loaded: once its settings are on the form, a question
    // about saving the defaults asks about what is no longer there, and is
    // withdrawn.
    void LoggerLoaded();

private:
    bool HoldsDefaults() const;

    QWidget& window_;
    Form& form_;
    QAction* open_;
    QAction* save_;
    std::function<void()> tick_;
    PathChooser openPath_;
    PathChooser savePath_;
    std::function<bool()> loggerSettingsLoaded_;
    std::function<bool(QWidget&)> defaultsQuestion_;
    // A profile has been opened into the form: it holds settings, not defaults.
    bool profileOpened_ = false;
};
