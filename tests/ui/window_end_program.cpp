// The window program over one simulated logger, for window_end_test.sh: a
// window that is told to end from outside (its X server goes, or a signal)
// in the middle of a firmware image.
//
//   window_end_program RECORD upgrade|refused|idle
//
// Every report written to the logger goes to RECORD as it goes, one line
// each ("93 00e400": code and offset in hex), so that what the logger
// received is known however the process ends. With "upgrade" the window
// presses Configure for an older noise logger and the logger falls silent
// after 300 blocks of its image; once the window has been told to end (a
// stop request taken, or its display lost) the logger answers again; with
// "refused" it then refuses the image's 500th report. The
// program says on standard output "stalled" when the image stands still, and
// "loaded" (with "idle": nothing is pressed) once the logger is loaded.
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "dialog/control_ids.h"
#include "hid/forwarding_access.h"
#include "hid/hid_protocol.h"
#include "platform/named_mutex.h"
#include "sim/sim_bus.h"
#include "sim/sim_loggers_text.h"
#include "sim/stand_in_images.h"
#include "ui/main_window.h"
#include "ui/qt_front_end.h"
#include "ui/window_stop_signals.h"

namespace {

constexpr size_t STALLED_AFTER_BLOCKS = 300;

// Writes a line per report as the logger takes it.
class RecordingAccess : public ForwardingAccess {
public:
    RecordingAccess(HidAccess& inner, int fd) : ForwardingAccess(inner), fd_(fd) {}
    WriteResult WriteReport(HidHandle handle, const uint8_t* report) override {
        const WriteResult result = inner_.WriteReport(handle, report);
        Record(report);
        return result;
    }
    int WriteReportNoWait(HidHandle handle, const uint8_t* report) override {
        const int result = inner_.WriteReportNoWait(handle, report);
        Record(report);
        return result;
    }

private:
    void Record(const uint8_t* report) const {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%02x %02x%02x%02x\n", report[REPORT_CODE],
                                         report[REPORT_OFFSET + 2], report[REPORT_OFFSET + 1], report[REPORT_OFFSET]);
        if (write(fd_, line, static_cast<size_t>(length)) != length) std::perror("record");
    }
    int fd_;
};

std::atomic<bool> g_displayLost{false};
QtMessageHandler g_qtMessages = nullptr;

// Qt says that the X connection broke just before it ends the process.
void WatchQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QStringLiteral("connection broke"))) g_displayLost = true;
    if (g_qtMessages) g_qtMessages(type, context, text);
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    TakeWindowStopSignals();
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_end_program RECORD upgrade|refused|idle\n");
        return 2;
    }
    const bool refused = std::strcmp(argv[2], "refused") == 0;
    const bool upgrade = refused || std::strcmp(argv[2], "upgrade") == 0;
    const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    g_qtMessages = qInstallMessageHandler(WatchQtMessages);
    // A guard of its own: the test's cases run side by side.
    SetNamedMutexScope("window-end-test-" + std::to_string(getpid()));
    InstallStandInImages();
    SimBus bus;
    SimLogger logger;
    if (const std::string error = LoggerFromText(upgrade ? "noise@5010" : "noise", 1, logger); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (refused) logger.faults.refuseImageReport = 500;
    const int id = bus.Plug(std::move(logger));
    RecordingAccess recorded(bus, fd);

    // The logger answers again once the window has been told to end.
    std::atomic<bool> ended{false};
    std::thread answerAgain([&bus, id, &ended] {
        while (WindowStops().Count() == 0 && !g_displayLost && !ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        bus.Modify(id, [](SimLogger& l) { l.faults.silentAnswers = 0; });
    });

    int argCount = 1;
    const int status = RunConfigurationTool(argCount, argv, recorded, [&bus, id, upgrade](MainWindow& window) {
        auto* button = qobject_cast<QPushButton*>(window.ControlWidget(IDC_CONFIGURE));
        auto* look = new QTimer(&window);
        // Reports the logger had received when Configure was pressed; none
        // until then.
        auto before = std::make_shared<std::optional<size_t>>();
        QObject::connect(look, &QTimer::timeout, [&bus, id, upgrade, button, look, before] {
            if (!*before) {
                if (!button->isEnabled() || button->text() != QStringLiteral("Configure")) return;
                *before = bus.Received(id).size();
                if (!upgrade) {
                    look->stop();
                    Say("loaded");
                    return;
                }
                const int silentFrom = static_cast<int>(**before + STALLED_AFTER_BLOCKS + 1);
                bus.Modify(id, [silentFrom](SimLogger& l) {
                    l.faults.silentFromReport = silentFrom;
                    l.faults.silentAnswers = -1;
                });
                button->click();
            } else if (bus.Received(id).size() > **before + STALLED_AFTER_BLOCKS) {
                look->stop();
                Say("stalled");
            }
        });
        look->start(20);
    });
    ended = true;
    answerAgain.join();
    return status;
}
