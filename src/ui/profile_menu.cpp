/*
 * Runs the window's profile actions. The constructor parents both actions to the window, connects
 * them to Open and Save, and installs QFileDialog choosers, which SetChoosers may replace. Open
 * reads the chosen file and fills the form through `tick_`, showing any problem in one box. Save
 * takes the form's settings first, asks the defaults question when HoldsDefaults is true, and only
 * then asks for a path and writes. A successful Open sets `profileOpened_`, which HoldsDefaults
 * reads.
 */
#include "ui/profile_menu.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QWidget>

#include <string>

#include "platform/message_box.h"
#include "platform/utf8.h"
#include "profile/profile_file.h"
#include "profile/profile_in_form.h"
#include "ui/own_questions.h"

namespace {

const QString PROFILE_FILTER = QStringLiteral("Profiles (*.json)");

// One box for however many lines: a line break in a box is "\r\n".
void ShowLines(const std::string& lines) {
    std::u16string text;
    for (char16_t c : FromUtf8(lines)) {
        if (c == u'\n') text += u'\r';
        text += c;
    }
    AfxMessageBox(text);
}

// The profile functions take a std::string path, so the chosen name is converted to the local file
// name encoding.
std::string PathOf(const QString& chosen) { return QFile::encodeName(chosen).toStdString(); }

}  // namespace

ProfileMenu::ProfileMenu(QWidget& window, Form& form)
    : QObject(&window),
      window_(window),
      form_(form),
      open_(new QAction(QStringLiteral("Open profile..."), &window)),
      save_(new QAction(QStringLiteral("Save profile..."), &window)),
      defaultsQuestion_([](QWidget& parent) { return AskOwnQuestion(parent, OwnQuestion::SaveDefaults); }) {
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    window.addAction(open_);
    window.addAction(save_);
    connect(open_, &QAction::triggered, this, [this] { Open(); });
    connect(save_, &QAction::triggered, this, [this] { Save(); });
    SetChoosers(
        [this] {
            return QFileDialog::getOpenFileName(&window_, open_->text(), QString(), PROFILE_FILTER);
        },
        [this] {
            QFileDialog dialog(&window_, save_->text(), QString(), PROFILE_FILTER);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("json"));
            // Cancelling gives an empty string, as getOpenFileName does, and a name typed without
            // a suffix gets ".json".
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        });
}

void ProfileMenu::SetChoosers(PathChooser openPath, PathChooser savePath) {
    openPath_ = std::move(openPath);
    savePath_ = std::move(savePath);
}

void ProfileMenu::Open() {
    const QString chosen = openPath_();
    if (chosen.isEmpty()) return;
    const ParsedProfile parsed = ReadProfile(PathOf(chosen));
    if (!parsed.ok()) {
        ShowLines(parsed.error);
        return;
    }
    // `tick_` lets the form react to earlier settings between the ones it sets; only a complete
    // fill counts as opened.
    const FillResult fill = FillForm(parsed.profile, form_, tick_);
    if (fill.ok()) {
        profileOpened_ = true;
        return;
    }
    std::string lines = fill.error;
    // The error first, then each setting not set, one per line: error "x" and notSet {"a", "b"}
    // give "x\na\nb"; with no error the first line has no break before it.
    for (const std::string& line : fill.notSet) lines += (lines.empty() ? "" : "\n") + line;
    ShowLines(lines);
}

void ProfileMenu::Save() {
    // What is saved is what the form held when Save was pressed, and what a
    // question asked about: a logger that loads while the question or the
    // file dialog is open changes neither.
    const Profile shown = ProfileFromForm(form_);
    // Declining ends Save before any file dialog opens.
    if (HoldsDefaults() && !defaultsQuestion_(window_)) return;
    const QString chosen = savePath_();
    if (chosen.isEmpty()) return;
    if (const std::string error = WriteProfileFile(PathOf(chosen), shown); !error.empty()) {
        ShowLines(error);
    }
}

void ProfileMenu::LoggerLoaded() {
    // A load that still leaves only defaults on the form keeps the question open.
    if (!HoldsDefaults()) WithdrawOwnQuestion(window_, OwnQuestion::SaveDefaults);
}

bool ProfileMenu::HoldsDefaults() const {
    // With `loggerSettingsLoaded_` unset the form never holds defaults, and once a profile has
    // opened it never does again.
    return loggerSettingsLoaded_ && !loggerSettingsLoaded_() && !profileOpened_;
}
