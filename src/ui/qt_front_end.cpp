#include "ui/qt_front_end.h"

#include <QApplication>
#include <QDialog>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/usb_app.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_events.h"
#include "dialog/dialog_template.h"
#include "dialog/usb_dlg.h"
#include "platform/utf8.h"
#include "platform/waits.h"
#include "ui/exit_hold.h"
#include "ui/main_window.h"
#include "ui/image_end_watch.h"
#include "ui/window_stop_signals.h"
#include "upgrade/upgrade_plan.h"

namespace {

// What the window learns from the dialog's outcomes besides its form.
class WindowEvents : public DialogEvents {
public:
    WindowEvents(MainWindow& window, const CUSBDlg& dlg, ImageEndWatch* imageEnds)
        : window_(window), dlg_(dlg), imageEnds_(imageEnds) {}
    // On the dialog's thread, which decided the plan.
    void DeviceLoaded(const LoadedLogger& logger) override {
        window_.AnnounceUpgrade(UpgradeAnnouncement(logger.firmware, dlg_.PlannedUpgrade()));
        window_.Profiles().LoggerLoaded();
    }
    void DeviceRefused(const LoggerRefusal&) override { window_.AnnounceUpgrade({}); }
    void DeviceLost() override { window_.AnnounceUpgrade({}); }
    // On the dialog's thread, or the reader's during an image.
    void ButtonChanged(ButtonState state) override { window_.ButtonChanged(state); }
    // The configuration of a logger back from its upgrade is the last of it.
    void ConfigurationFinished(ConfigurationOutcome outcome, std::u16string_view) override {
        window_.ConfigurationEnded(EndOf(outcome));
        window_.ImageWorkEnded();
    }
    // Raised on the reader thread, or the dialog's: the window follows on its own.
    void UpgradeFinished(UpgradeOutcome outcome, std::u16string_view) override {
        if (imageEnds_) imageEnds_->TellEnd();
        // Every outcome but the restart ends the upgrade without a write.
        if (outcome != UpgradeOutcome::Restarting) window_.ImageWorkEnded();
        switch (outcome) {
        case UpgradeOutcome::Refused:
        case UpgradeOutcome::ChecksumWrong:
        case UpgradeOutcome::Stalled: window_.ConfigurationEnded(ConfigurationEnd::NotUpgraded); break;
        default: break;
        }
    }

private:
    static ConfigurationEnd EndOf(ConfigurationOutcome outcome) {
        switch (outcome) {
        case ConfigurationOutcome::Written: return ConfigurationEnd::Written;
        case ConfigurationOutcome::FormInvalid: return ConfigurationEnd::Refused;
        case ConfigurationOutcome::FormInvalidAfterUpgrade: return ConfigurationEnd::RefusedAfterUpgrade;
        default: return ConfigurationEnd::Failed;
        }
    }

    MainWindow& window_;
    const CUSBDlg& dlg_;
    ImageEndWatch* imageEnds_;
};

}  // namespace

void QtFrontEnd::DoModal(CUSBDlg& dlg) {
    QString caption = QString::fromUtf16(DIALOG_CAPTION);
    if (!captionNote.isEmpty()) caption += QStringLiteral(" - ") + captionNote;
    MainWindow window(dlg.form(), caption, DIALOG_WIDTH, DIALOG_HEIGHT);
    // Closing stops the reader; while it sends an image the window asks first.
    window.SetImageBeingSent([&dlg] { return dlg.ImageBeingSent(); });
    WindowEvents events(window, dlg, imageEnds);
    dlg.SetEventSink(&events);
    // Asked to end from outside: after every tick, as soon as nothing holds
    // the window. A configuration under way is a tick's, and ends with it.
    endIfFree_ = [this, &dlg, &window] {
        const int requests = WindowStops().Count();
        if (requests == 0 || dlg.ImageBeingSent()) return;
        if (imageEnds && ImageOrRestartOwed(dlg, *imageEnds)) return;
        // The logger's return and its settings, unless asked again.
        if (dlg.AwaitingRestart() && requests < 2) return;
        window.reject();
    };
    timer_.SetHandler([this, &dlg](int id) {
        dlg.OnTimer(id);
        endIfFree_();
    });
    // A tick only while the timer is armed, as the platform delivers it: an
    // unarmed timer means a tick is under way or the dialog has ended.
    window.Profiles().SetDialogTick([this, &dlg] {
        if (timer_.Armed(TIMER_ID)) dlg.OnTimer(TIMER_ID);
    });
    window.Profiles().SetLoggerSettingsLoaded([&dlg] { return dlg.LoggerSettingsLoaded(); });
    dlg.OnInitDialog();
    if (onOpened) QTimer::singleShot(0, &window, [this, &window] { onOpened(window); });
    // While a tick waits on the logger (a write the logger holds back can
    // take seconds) the window goes on painting, but takes no input: the
    // dialog's logic is in the middle of a step. The tick's own timer is
    // stopped during the tick, so no tick runs inside another.
    SetWaitingThreadService([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    if (imageEnds) ExitHold::Arm(dlg, *imageEnds, boxes_, QtMessageBoxHost::Caption().toLocal8Bit().toStdString());
    // A request made before the window opened.
    if (WindowStops().Count() > 0) QTimer::singleShot(0, &window, [this] { StopRequested(); });
    window.exec();
    ExitHold::Disarm();
    endIfFree_ = nullptr;
    SetWaitingThreadService({});
    timer_.KillAll();
    timer_.SetHandler(nullptr);
    dlg.SetEventSink(nullptr);
    // The reader thread is stopped with the dialog; a box it raised now
    // would wait for a window loop that has ended.
    boxes_.StopShowingOthers();
}

void QtFrontEnd::StopRequested() {
    boxes_.SayOnStandardError();
    // Boxes, menus and file dialogs over the window: each holds the window
    // in a loop of its own until it is closed.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || dynamic_cast<MainWindow*>(widget)) continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->reject();
        } else {
            widget->close();
        }
    }
    if (endIfFree_) endIfFree_();
}

namespace {

std::string ProgramName(const char* argv0) {
    const std::string path = argv0 ? argv0 : "datalogger-config";
    return path.substr(path.rfind('/') + 1);
}

// Qt ends the process with abort() when its platform cannot start (no
// display): while the application object is made its messages are held
// back, and a fatal one becomes one line and exit status 1. Held messages of
// a start that succeeded are passed on as they came.
struct StartUpMessages {
    std::string program;
    std::vector<std::pair<QtMsgType, QString>> held;
    QtMessageHandler previous = nullptr;

    void PassOn() {
        const QMessageLogContext context;
        for (const auto& [type, text] : held) {
            if (previous) {
                previous(type, context, text);
            } else {
                std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            }
        }
        held.clear();
    }
};
StartUpMessages* g_startUp = nullptr;

void HoldStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    (void)context;
    if (type != QtFatalMsg) {
        g_startUp->held.emplace_back(type, text);
        return;
    }
    // The first warning names the cause ("could not connect to display");
    // the fatal message after it only says that no platform started.
    QString reason = text;
    for (const auto& [heldType, heldText] : g_startUp->held) {
        if (heldType == QtWarningMsg || heldType == QtCriticalMsg) {
            reason = heldText;
            break;
        }
    }
    std::fprintf(stderr, "%s: cannot open its window: %s\n", g_startUp->program.c_str(),
                 reason.section(u'\n', 0, 0).toLocal8Bit().constData());
    std::_Exit(1);
}

bool PlatformNamed(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=") ||
            arg.starts_with("--platform=")) {
            return true;
        }
    }
    return false;
}

}  // namespace

int RunConfigurationTool(int argc, char** argv, HidAccess& access, std::function<void(MainWindow&)> onOpened,
                         const QString& captionNote) {
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    if (!PlatformNamed(argc, argv) && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "%s: no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "datalogger-cli configures loggers without one\n",
                     program.c_str());
        return 1;
    }
    StartUpMessages startUp{program, {}, nullptr};
    g_startUp = &startUp;
    startUp.previous = qInstallMessageHandler(HoldStartUpMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(startUp.previous);
    g_startUp = nullptr;
    startUp.PassOn();

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QtMessageBoxHost boxes;
    QtFrontEnd frontEnd(boxes);
    frontEnd.onOpened = std::move(onOpened);
    frontEnd.captionNote = captionNote;
    ImageEndWatch watched(access);
    frontEnd.imageEnds = &watched;
    WindowStops().SetReceiver(&application, [&frontEnd] { frontEnd.StopRequested(); });
    theApp.InitInstance(frontEnd, watched);
    WindowStops().SetReceiver(nullptr, {});
    if (!theApp.m_refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), ToUtf8(theApp.m_refusal).c_str());
        if (!theApp.m_holder.empty()) std::fprintf(stderr, "%s: it is held by %s\n", program.c_str(), theApp.m_holder.c_str());
        return 1;
    }
    return 0;
}
