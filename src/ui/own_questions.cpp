/*
 * Builds the tool's own warning boxes and closes them again. AskOwnQuestion runs a modal
 * QMessageBox over `parent`, named after the question, whose declining button is both its default
 * and its Escape button. WithdrawOwnQuestion finds the visible boxes of that name among the
 * parent's children and clicks that button, so the AskOwnQuestion waiting on it returns false.
 */
#include "ui/own_questions.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "ui/qt_message_box_host.h"

namespace {

// WithdrawOwnQuestion finds a box by this name, so each question needs its own name to be
// withdrawn without touching the other.
QString NameOf(OwnQuestion which) {
    return which == OwnQuestion::CloseDuringUpgrade ? QStringLiteral("closeDuringUpgradeQuestion")
                                                    : QStringLiteral("saveDefaultsQuestion");
}

}  // namespace

bool AskOwnQuestion(QWidget& parent, OwnQuestion which) {
    QMessageBox box(QMessageBox::Warning, QtMessageBoxHost::Caption(), QString(), QMessageBox::NoButton, &parent);
    box.setObjectName(NameOf(which));
    // Yes/No unless the question replaces them; only the button held in `yes` counts as agreeing.
    QMessageBox::StandardButton yes = QMessageBox::Yes;
    QMessageBox::StandardButton no = QMessageBox::No;
    switch (which) {
    case OwnQuestion::CloseDuringUpgrade:
        // A stray key press must not cost the logger its firmware.
        box.setText(QStringLiteral("The logger is receiving new firmware. Closing now cuts its image short: "
                                   "what a logger does with a cut image is not known. If it is found again "
                                   "as an older logger, the image is sent again from the start.\n\nClose anyway?"));
        break;
    case OwnQuestion::SaveDefaults:
        box.setText(QStringLiteral("No logger has been loaded: the form holds the tool's defaults, not a "
                                   "logger's settings."));
        box.setInformativeText(QStringLiteral("Save the defaults as a profile anyway?"));
        yes = QMessageBox::Save;
        no = QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(yes | no);
    // Enter and Escape both decline, so a stray key press never agrees.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    return box.exec() == yes;
}

void WithdrawOwnQuestion(QWidget& parent, OwnQuestion which) {
    for (QMessageBox* box : parent.findChildren<QMessageBox*>(NameOf(which))) {
        // The click ends the box's exec with the declining button, so AskOwnQuestion returns
        // false.
        if (box->isVisible() && box->escapeButton()) box->escapeButton()->click();
    }
}
