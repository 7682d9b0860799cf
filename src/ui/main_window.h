#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "platform/dialog_controls.h"
#include "ui/control_binding.h"
#include "ui/form_palette.h"
#include "ui/profile_menu.h"
#include "ui/status_line.h"

class QMenu;

// The main dialog's window: renders the Form control by control through the
// binding, feeds a person's actions into it, follows the program's changes
// (from any thread: changes made elsewhere are carried to the GUI thread),
// paints the background and the focus ring in the form's own colours, names
// the fields for screen readers and offers the About box and the profile entries.
// A status line below the form follows the main button's states (the
// dialog's ButtonChanged) and gives the English of its Chinese ones.
class MainWindow : public QDialog, public FormObserver, private UserActions {
public:
    MainWindow(Form& form, const QString& caption, int widthDu, int heightDu);
    ~MainWindow() override;

    QWidget* ControlWidget(int id) const;
    // The widget of the form's control at `index`, labels without an id too.
    QWidget* ControlWidgetAt(size_t index) const;

    // A system command: IDM_ABOUTBOX, whatever its low four bits, opens the
    // About box; every other command has no default processing here.
    void OnSysCommand(unsigned commandId);

    // Whether the logger is being sent a firmware image now, as the front end
    // knows it. Unset, the dialog never counts as busy.
    void SetImageBeingSent(std::function<bool()> sending);
    // The main button is in `state` now: the status line follows it.
    void ButtonChanged(ButtonState state);
    // The configuration the main button shows under way has ended as `end`
    // says; a field refused is the one with the focus.
    void ConfigurationEnded(ConfigurationEnd end);
    // What a press of Configure does first for the logger loaded (see
    // UpgradeAnnouncement); empty when nothing is due or nothing is loaded.
    void AnnounceUpgrade(std::u16string announcement);
    // Asks whether to end the dialog although the image is still being sent;
    // true ends it. The tool's own Yes/No question unless replaced.
    void SetCloseQuestion(std::function<bool(QWidget& parent)> ask);
    // The upgrade, and the write that follows it, have ended (however they
    // did): the close question, if open, is withdrawn.
    void ImageWorkEnded();

    // "Open profile..." and "Save profile...", on the context menu and by
    // their shortcuts.
    ProfileMenu& Profiles() { return *profiles_; }
    // Entries of the context menu's own, added above "About" each time it
    // opens (so they may follow the state of the moment).
    void SetMoreMenuEntries(std::function<void(QMenu&)> add) { moreEntries_ = std::move(add); }

    // Every way of ending the dialog comes through here: the close box
    // (through reject), Escape, and Enter outside a push button.
    void done(int result) override;

    // FormObserver
    void ControlChanged(size_t index) override;
    void FocusChanged(size_t index) override;
    void Invalidated(size_t index) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // UserActions
    void Typed(size_t index, const QString& text) override;
    void Picked(size_t index, int item) override;
    void Clicked(size_t index) override;

    void Apply(size_t index);
    void Focus(size_t index);
    void Repaint(size_t index);
    // The control `widget` is or lies in; null for what is not on the form.
    QWidget* ControlOf(QWidget* widget) const;
    bool OnGuiThread() const;
    template <class Work>
    void OnGui(Work work);

    Form& form_;
    std::vector<BoundControl> controls_;
    size_t typing_ = SIZE_MAX;  // the edit whose typing is being passed on
    std::function<bool()> imageBeingSent_;
    std::function<bool(QWidget&)> closeQuestion_;
    std::function<void(QMenu&)> moreEntries_;
    bool asking_ = false;  // the close question is open
    ProfileMenu* profiles_;  // a child of the window
    StatusLine* status_;  // a child of the window, below the form
    QMetaObject::Connection focusWatch_;  // repaints the focus ring where the focus comes and goes
};
