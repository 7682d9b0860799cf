#include "ui/profile_menu.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <string>

#include "platform/message_box.h"
#include "platform/utf8.h"
#include "profile/profile_file.h"
#include "profile/profile_form.h"
#include "ui/qt_message_box_host.h"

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

std::string PathOf(const QString& chosen) { return QFile::encodeName(chosen).toStdString(); }

// Cancel is the default and the answer to Escape.
bool AskToSaveDefaults(QWidget& parent) {
    QMessageBox box(QMessageBox::Warning, QtMessageBoxHost::Caption(),
                    QStringLiteral("No logger has been loaded: the form holds the tool's defaults, not a "
                                   "logger's settings."),
                    QMessageBox::Save | QMessageBox::Cancel, &parent);
    box.setInformativeText(QStringLiteral("Save the defaults as a profile anyway?"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

}  // namespace

ProfileMenu::ProfileMenu(QWidget& window, Form& form)
    : QObject(&window),
      window_(window),
      form_(form),
      open_(new QAction(QStringLiteral("Open profile..."), &window)),
      save_(new QAction(QStringLiteral("Save profile..."), &window)),
      defaultsQuestion_(&AskToSaveDefaults) {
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
    const FillResult fill = FillForm(parsed.profile, form_, tick_);
    if (fill.ok()) {
        profileOpened_ = true;
        return;
    }
    std::string lines = fill.error;
    for (const std::string& line : fill.notSet) lines += (lines.empty() ? "" : "\n") + line;
    ShowLines(lines);
}

void ProfileMenu::Save() {
    const bool holdsDefaults = loggerSettingsLoaded_ && !loggerSettingsLoaded_() && !profileOpened_;
    if (holdsDefaults && !defaultsQuestion_(window_)) return;
    const QString chosen = savePath_();
    if (chosen.isEmpty()) return;
    if (const std::string error = WriteProfileFile(PathOf(chosen), ProfileFromForm(form_)); !error.empty()) {
        ShowLines(error);
    }
}
