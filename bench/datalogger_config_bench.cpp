// The demo tool as the resource benchmark starts it: the same window over a
// simulated logger, plugged from the start, that tells the benchmark on its
// standard output when the window is first painted and when the logger's
// parameters are on the form. The benchmark ends the process itself; the tool
// a user starts has no such outputs.
//
// Options, for the benchmark's other figures:
//   --no-logger      nothing is plugged at the start;
//   --polling        the bus does not tell the reader of plugs, so it looks
//                    every 50 ms, as a reader that cannot watch udev does;
//   --plug-later     a second after start a logger is plugged: marks
//                    "plugged-ns" and, once the reader has opened it,
//                    "opened-ns";
//   --close-loaded   once the logger is loaded and a second has passed, marks
//                    "closing-ns" and closes the window as a user would.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "dialog/control_ids.h"
#include "hid/link_state.h"
#include "sim/sim_bus.h"
#include "ui/main_window.h"
#include "ui/qt_front_end.h"

namespace {
long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void Mark(const char* what) {
    std::printf("%s %lld\n", what, MonotonicNs());
    std::fflush(stdout);
}

// Sees the main window's first paint event. Its children are painted and the
// frame is flushed in the same pass of the event loop, so the mark is set at
// the next pass, when the whole window has been drawn.
class FirstPaintWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<MainWindow*>(watched) != nullptr) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, [] { Mark("first-paint-ns"); });
        }
        return false;
    }
};

// Installed as the application object is made, before any window exists.
void WatchFirstPaint() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new FirstPaintWatch(application));
}
Q_COREAPP_STARTUP_FUNCTION(WatchFirstPaint)

// The button offers "Configure" once the logger's parameters are loaded.
void MarkWhenLoaded(MainWindow& window, bool closeLoaded) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, [poll, &window, closeLoaded] {
        if (!window.ControlWidget(IDC_CONFIGURE)->isEnabled()) return;
        poll->stop();
        Mark("logger-loaded-ns");
        if (!closeLoaded) return;
        QTimer::singleShot(1000, &window, [&window] {
            Mark("closing-ns");
            window.close();
        });
    });
    poll->start(10);
}

// Plugs a logger from a thread of its own and marks when the reader has it
// open: the reader's handle is set before the opening is announced.
void PlugLater(SimBusControls& bus, MainWindow& window) {
    QTimer::singleShot(1000, &window, [&bus] {
        std::thread([&bus] {
            Mark("plugged-ns");
            bus.Plug();
            WaitFor([] { return g_hRead.load() != INVALID_HID_HANDLE; }, std::chrono::seconds(10));
            Mark("opened-ns");
        }).detach();
    });
}

bool Option(int& argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) != 0) continue;
        for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    const bool noLogger = Option(argc, argv, "--no-logger");
    const bool polling = Option(argc, argv, "--polling");
    const bool plugLater = Option(argc, argv, "--plug-later");
    const bool closeLoaded = Option(argc, argv, "--close-loaded");
    SimBus bus;
    if (polling) bus.SetDeviceChangeSignals(SimBus::DeviceChangeSignals::NotWatched);
    if (!noLogger && !plugLater) bus.Plug();
    return RunConfigurationTool(argc, argv, bus, [&bus, noLogger, plugLater, closeLoaded](MainWindow& window) {
        // Its watch would be the only work of a tool without a logger.
        if (!noLogger) MarkWhenLoaded(window, closeLoaded);
        if (plugLater) PlugLater(bus, window);
    });
}
