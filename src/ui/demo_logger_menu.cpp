/*
 * Builds the simulated loggers the demo plugs in and the context-menu entries that unplug, replug
 * or replace them on the bus. DemoLogger turns a logger text into a logger with its alarm bit set
 * and frame-timed answers. AddEntries connects each entry to Plug, Unplug or the bus's Replug, and
 * these keep id_ and attached_ in step with the bus. The entries are enabled by that state, so one
 * logger is attached at a time.
 */
#include "ui/demo_logger_menu.h"

#include <QMenu>

#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "sim/sim_loggers_text.h"

namespace {

// One menu entry's words and the logger text it plugs; a null entry marks a separator between the
// two firmware groups.
struct PluggableLogger {
    const char* entry;
    const char* text;
};

// The current firmware first; the older one is upgraded before the logger is
// configured.
constexpr PluggableLogger PLUGGABLE[] = {
    {"Illuminance logger, V5.016", "illuminance@5016"},
    {"Noise logger, V5.016", "noise@5016"},
    {"Wind speed logger, V5.016", "wind@5016"},
    {nullptr, nullptr},
    {"Illuminance logger, V5.010 (upgraded first)", "illuminance@5010"},
    {"Noise logger, V5.010 (upgraded first)", "noise@5010"},
    {"Wind speed logger, V5.010 (upgraded first)", "wind@5010"},
};

}  // namespace

std::string DemoLogger(std::string_view text, int number, SimLogger& logger) {
    SimLogger described;
    if (std::string error = LoggerFromText(text, number, described); !error.empty()) return error;
    // The logger is rebuilt from its block with the alarm bit ORed into the settings word, so only
    // that bit differs from the described one; its faults are then set from the described
    // logger's, with USB frame timing forced on.
    std::vector<uint8_t> block = described.Block();
    WriteBlockNumber(block, BLOCK_SETTINGS_WORD, ReadBlockNumber(block, BLOCK_SETTINGS_WORD) | SET_ALARM_ENABLED);
    logger = SimLogger(block);
    logger.faults = described.faults;
    logger.faults.usbFrameTiming = true;
    return {};
}

void DemoLoggerMenu::Plug(SimLogger logger) {
    // Unplugging first keeps one logger on the bus: otherwise id_ would be overwritten while the
    // earlier logger stays attached.
    Unplug();
    id_ = bus_.Plug(std::move(logger));
    attached_ = true;
}

void DemoLoggerMenu::Unplug() {
    if (attached_) bus_.Unplug(id_);
    attached_ = false;
}

void DemoLoggerMenu::AddEntries(QMenu& menu) {
    QAction* unplug = menu.addAction(QStringLiteral("Unplug the simulated logger"));
    unplug->setEnabled(attached_);
    QObject::connect(unplug, &QAction::triggered, [this] { Unplug(); });

    // The same logger, as the last configuration or upgrade left it.
    QAction* again = menu.addAction(QStringLiteral("Plug the simulated logger in again"));
    // Replug needs a logger plugged before (id_ starts at -1) and none attached now.
    again->setEnabled(!attached_ && id_ >= 0);
    QObject::connect(again, &QAction::triggered, [this] {
        bus_.Replug(id_);
        attached_ = true;
    });

    QMenu* other = menu.addMenu(attached_ ? QStringLiteral("Replace the simulated logger with")
                                          : QStringLiteral("Plug in a simulated logger"));
    for (const PluggableLogger& pluggable : PLUGGABLE) {
        if (pluggable.entry == nullptr) {
            other->addSeparator();
            continue;
        }
        QObject::connect(other->addAction(QString::fromUtf8(pluggable.entry)), &QAction::triggered,
                         [this, text = pluggable.text] {
                             SimLogger logger;
                             // nextNumber_ counts from 1, so each logger plugged from the menu
                             // gets its own device ID, after the first logger's 0.
                             DemoLogger(text, nextNumber_++, logger);
                             Plug(std::move(logger));
                         });
    }
}
