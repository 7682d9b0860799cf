#include "ui/main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>

#include "dialog/control_ids.h"
#include "ui/about_dialog.h"
#include "ui/app_icon.h"
#include "ui/dialog_units.h"
#include "ui/field_labels.h"
#include "ui/focus_ring.h"
#include "ui/form_palette.h"
#include "ui/own_questions.h"
#include "ui/shown_with_english.h"
#include "ui/status_line.h"

namespace {

// The status line below the form, in dialog units: its height, the blank
// below it, and its left edge, that of the form's first column of labels.
// Three lines of text: an upgrade announced with an image that cannot be
// used names the file's folder and why, which takes more than one.
constexpr int STATUS_HEIGHT_DU = 26;
constexpr int STATUS_MARGIN_DU = 4;
constexpr int STATUS_LEFT_DU = 13;

}  // namespace

MainWindow::MainWindow(Form& form, const QString& caption, int widthDu, int heightDu)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      form_(form),
      closeQuestion_([](QWidget& parent) { return AskOwnQuestion(parent, OwnQuestion::CloseDuringUpgrade); }),
      profiles_(new ProfileMenu(*this, form)) {
    setWindowTitle(caption);
    setWindowIcon(AppIcon());
    setFont(MainDialogFont());
    // Before the controls are made: each takes the form's colours from here.
    setPalette(FormPalette());
    const DialogBaseUnits units = BaseUnitsOf(font());
    // The status line lies below the form, across it.
    const QRect formArea = DialogToPixels({0, 0, widthDu, heightDu}, units);
    const QRect statusArea =
        DialogToPixels({STATUS_LEFT_DU, heightDu, widthDu - 2 * STATUS_LEFT_DU, STATUS_HEIGHT_DU}, units);
    const int below = DialogToPixels({0, 0, 0, STATUS_MARGIN_DU}, units).height();
    setFixedSize(formArea.width(), statusArea.bottom() + 1 + below);

    std::vector<Control> controls;
    controls.reserve(form_.Count());
    controls_.reserve(form_.Count());
    for (size_t i = 0; i < form_.Count(); ++i) {
        controls.push_back(form_.At(i));
        BoundControl bound = BindControl(controls.back(), i, this, *this);
        bound.widget->setGeometry(DialogToPixels(controls.back().rect, units));
        ApplyControl(bound, controls.back(), false);
        controls_.push_back(bound);
    }
    // The controls stay in the order they were made, the tab order: a screen
    // reader goes through a window's children in their order, and raising one
    // would move it to the end. The last made lies on top, unlike in a dialog
    // template, but the only shown controls that overlap are check boxes and
    // the words beside them, which draw apart and let clicks through.
    TieFieldsToLabels(controls, controls_);
    status_ = new StatusLine(this);
    status_->setGeometry(statusArea);
    // The form is the table's, as a dialog opens: the button not started.
    status_->FollowButton(ButtonState{}, *controls_[form_.IndexOf(IDC_CONFIGURE)].widget);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        for (QWidget* widget : {old, now}) {
            if (QWidget* control = ControlOf(widget)) update(FocusRingBounds(FocusArea(*control)));
        }
    });

    // No system menu of our own to add to here: the About box has a shortcut
    // and the window's context menu.
    auto* about = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), this);
    connect(about, &QShortcut::activated, this, [this] { OnSysCommand(IDM_ABOUTBOX); });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    form_.SetObserver(this);
}

MainWindow::~MainWindow() {
    // The controls give up the focus as they go, after this part of the window.
    disconnect(focusWatch_);
    form_.SetObserver(nullptr);
}

QWidget* MainWindow::ControlWidget(int id) const {
    return ControlWidgetAt(form_.IndexOf(id));
}

QWidget* MainWindow::ControlWidgetAt(size_t index) const {
    return index < controls_.size() ? controls_[index].widget : nullptr;
}

void MainWindow::OnSysCommand(unsigned commandId) {
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    }
}

void MainWindow::SetImageBeingSent(std::function<bool()> sending) { imageBeingSent_ = std::move(sending); }

void MainWindow::SetCloseQuestion(std::function<bool(QWidget&)> ask) { closeQuestion_ = std::move(ask); }

void MainWindow::done(int result) {
    // A request made while the question is open is answered by it.
    if (asking_) return;
    // Ending the dialog stops the reader, and with it the image half sent:
    // the logger would be left without a working firmware. Only the answer
    // given decides, also when the image has been finished meanwhile; a
    // question withdrawn once the upgrade and its write have ended declines,
    // and the window stays with what became of them.
    if (imageBeingSent_ && imageBeingSent_()) {
        asking_ = true;
        const bool close = closeQuestion_(*this);
        asking_ = false;
        if (!close) return;
    }
    QDialog::done(result);
}

bool MainWindow::OnGuiThread() const { return QThread::currentThread() == thread(); }

template <class Work>
void MainWindow::OnGui(Work work) {
    if (OnGuiThread()) {
        work();
    } else {
        // The reader thread changes the main button during an upgrade; the
        // widget follows on the GUI thread, reading the form as it is then.
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
    }
}

void MainWindow::ControlChanged(size_t index) {
    OnGui([this, index] { Apply(index); });
}
void MainWindow::FocusChanged(size_t index) {
    OnGui([this, index] { Focus(index); });
}
void MainWindow::Invalidated(size_t index) {
    OnGui([this, index] { Repaint(index); });
}

void MainWindow::Apply(size_t index) {
    const Control control = form_.At(index);
    ApplyControl(controls_[index], control, typing_ == index);
}

void MainWindow::ButtonChanged(ButtonState state) {
    OnGui([this, state] { status_->FollowButton(state, *controls_[form_.IndexOf(IDC_CONFIGURE)].widget); });
}

void MainWindow::ConfigurationEnded(ConfigurationEnd end) {
    OnGui([this, end] {
        std::u16string setting;
        if (end == ConfigurationEnd::Refused || end == ConfigurationEnd::RefusedAfterUpgrade) {
            std::vector<Control> controls;
            for (size_t i = 0; i < form_.Count(); ++i) controls.push_back(form_.At(i));
            setting = FieldName(controls, form_.IndexOf(form_.GetFocus()));
        }
        status_->ConfigurationEnded(end, std::move(setting), *controls_[form_.IndexOf(IDC_CONFIGURE)].widget);
    });
}

void MainWindow::ImageWorkEnded() {
    OnGui([this] { WithdrawOwnQuestion(*this, OwnQuestion::CloseDuringUpgrade); });
}

void MainWindow::AnnounceUpgrade(std::u16string announcement) {
    OnGui([this, announcement = std::move(announcement)]() mutable {
        status_->AnnounceUpgrade(std::move(announcement), *controls_[form_.IndexOf(IDC_CONFIGURE)].widget);
    });
}

void MainWindow::Focus(size_t index) { controls_[index].widget->setFocus(Qt::OtherFocusReason); }

void MainWindow::Repaint(size_t index) {
    QWidget* widget = controls_[index].widget;
    update(widget->geometry());
    widget->update();
}

void MainWindow::Typed(size_t index, const QString& text) {
    typing_ = index;
    form_.UserTypes(form_.At(index).id, text.toStdU16String());
    typing_ = SIZE_MAX;
}

void MainWindow::Picked(size_t index, int item) { form_.UserPicks(form_.At(index).id, item); }

void MainWindow::Clicked(size_t index) { form_.UserClicks(form_.At(index).id); }

QWidget* MainWindow::ControlOf(QWidget* widget) const {
    for (; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (widget->parentWidget() == this) return widget;
    }
    return nullptr;
}

void MainWindow::paintEvent(QPaintEvent*) {
    // One colour over the whole client area, at any size.
    QPainter painter(this);
    painter.fillRect(rect(), DIALOG_BACKGROUND);
    if (QWidget* focused = ControlOf(QApplication::focusWidget())) {
        PaintFocusRing(painter, FocusArea(*focused), palette().color(QPalette::Highlight));
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter presses the push button that has the focus and otherwise ends
    // the dialog, as Escape does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            accept();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(profiles_->OpenAction());
    menu.addAction(profiles_->SaveAction());
    menu.addSeparator();
    if (moreEntries_) {
        moreEntries_(menu);
        menu.addSeparator();
    }
    QAction* about = menu.addAction(ShownWithEnglish(IDS_ABOUTBOX_TEXT));
    if (menu.exec(event->globalPos()) == about) OnSysCommand(IDM_ABOUTBOX);
}
