// A logger whose every answer is the fuzzer's, through the whole dialog:
// plugged, loaded, its form edited and validated, configured (upgraded first
// when its firmware is older than V5.016) and unplugged. Whatever it answers,
// the tool does not crash or hang, shows only its own texts in message boxes
// and on its button, and with no logger left it has settled with nothing
// queued for the logger.
//
// The dialog's tick and the reader's loop take turns on the fuzzer's thread
// (see SteppingClock), so that time-outs cost no wall time; the threads
// themselves are the chaos run's to test.
//
// The input: the logger's kind, the dialog's flags, refused openings and
// restart delay, up to 15 changes of the logger's block, up to 7 edits of the
// form, then the script of the logger's reactions (ScriptedLogger).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_front_end.h"
#include "checks/system_texts.h"
#include "dialog/control_ids.h"
#include "dialog/usb_dlg.h"
#include "fuzz/fuzz_bytes.h"
#include "fuzz/scripted_logger.h"
#include "fuzz/stepping_clock.h"
#include "hid/link_state.h"
#include "hid/record_queue.h"
#include "params/block_bytes.h"
#include "params/block_layout.h"
#include "platform/ansi_code_page.h"
#include "platform/message_box.h"
#include "platform/sleep_inhibitor.h"
#include "sim/stand_in_images.h"
#include "support/dialog_rig.h"

namespace {

constexpr CodePage CODE_PAGES[] = {1252, 936, 950, 932, 949, 874, 1250, 1251};

constexpr int EDITS[] = {IDC_START_DELAY, IDC_LOG_INTERVAL, IDC_ALARM_LED_DUTY, IDC_RECORD_LED_DUTY,
                         IDC_TEMP_LOW,    IDC_TEMP_HIGH,    IDC_HUM_LOW,        IDC_HUM_HIGH,
                         IDC_CH3_LOW,     IDC_CH3_HIGH,     IDC_DEVICE_NAME,    IDC_DEVICE_ID,
                         IDC_WEBSITE,     IDC_USER_INFO,    IDC_TRADEMARK,      IDC_PDF_PASSWORD};
constexpr int LISTS[] = {IDC_TIME_ZONE, IDC_DATE_FORMAT, IDC_REPORT_LANGUAGE, IDC_TEMP_UNIT, IDC_CH3_UNIT};
constexpr int BOXES[] = {IDC_ENABLE_ALARM, IDC_EXPORT_CSV, IDC_TIMED_START, IDC_LOCK_SETTINGS};
// What a typed byte from 0x80 on stands for: characters a person may type
// that are not ASCII.
const std::u16string WIDE[] = {u"é", u"€", u"中", u"文", u"℃", u"℉", u"ß", u"\u00a0",
                               u"\u3000", u"０", u"٠", u"😀", u"\u200b", u"Ω", u"ё", u"ก"};

constexpr uint8_t BLOCK_CHANGES = 16;
constexpr uint8_t FORM_EDITS = 8;
constexpr uint8_t TEXT_LENGTH = 16;

// Every run may take this many turns of each kind (waiting out a restart
// takes 1200 ticks), and more for each byte of its input: the costliest fault,
// a logger away for 6.4 s, takes two bytes and 128 ticks.
constexpr long BASE_BUDGET = 20000;
constexpr long BUDGET_PER_BYTE = 128;

// A block of the kind the first byte names: bits 0-1 both set, firmware
// V5.010 (an upgrade is due, which takes a thousand reports); bits 2-3 the
// third channel (3: no known one).
SimLogger MakeLogger(uint8_t kind, FuzzBytes& in) {
    std::vector<uint8_t> block = SimLogger::DefaultBlock();
    if ((kind & 3) == 3) {
        WriteBlockNumber(block, BLOCK_FW_VERSION_HIGH, 0x50);
        WriteBlockNumber(block, BLOCK_FW_VERSION_LOW, 0x10);
    }
    const uint8_t ch3 = (kind >> 2) & 3;
    WriteBlockNumber(block, BLOCK_CH3_TYPE, ch3);
    if (ch3 == 1) {  // noise, dB
        WriteBlockNumber(block, BLOCK_CH3_LOW, 355);
        WriteBlockNumber(block, BLOCK_CH3_HIGH, 1005);
    } else if (ch3 == 2) {  // wind speed, m/s
        WriteBlockNumber(block, BLOCK_CH3_LOW, 1500);
        WriteBlockNumber(block, BLOCK_CH3_HIGH, 25000);
        WriteBlockNumber(block, BLOCK_DUCT_AREA, 50);
    }
    for (int n = in.Byte() % BLOCK_CHANGES; n > 0; --n) {
        const size_t low = in.Byte();
        const size_t at = (low | static_cast<size_t>(in.Byte()) << 8) % block.size();
        block[at] = in.Byte();
    }
    return SimLogger(block);
}

// What a person does to one control before pressing Configure.
struct Edit {
    int id = 0;
    std::u16string text;  // for an edit
    int pick = 0;         // for a list
};

std::vector<Edit> ReadEdits(FuzzBytes& in) {
    std::vector<Edit> edits(in.Byte() % FORM_EDITS);
    constexpr size_t CONTROLS = std::size(EDITS) + std::size(LISTS) + std::size(BOXES);
    for (Edit& edit : edits) {
        const size_t control = in.Byte() % CONTROLS;
        if (control < std::size(EDITS)) {
            edit.id = EDITS[control];
            for (int n = in.Byte() % TEXT_LENGTH; n > 0; --n) {
                const uint8_t c = in.Byte();
                edit.text += c < 0x80 ? std::u16string(1, c) : WIDE[c % std::size(WIDE)];
            }
        } else if (control < std::size(EDITS) + std::size(LISTS)) {
            edit.id = LISTS[control - std::size(EDITS)];
            edit.pick = in.Byte();
        } else {
            edit.id = BOXES[control - std::size(EDITS) - std::size(LISTS)];
        }
    }
    return edits;
}

// ANSWER_TRACE=1 tells what an episode does, to follow an input that failed.
bool g_trace = false;

bool LinkQuiet() {
    return g_linkEvent.load() == LINK_NONE && !g_configPending && g_cmdQueueLength == 0 &&
           g_upgradeState.load() != UPGRADE_SENDING;
}

// Nothing under way: no link event, no configuration, no upgrade sending or
// waiting for its logger to come back.
bool Settled() { return LinkQuiet() && g_upgradeState.load() != UPGRADE_RESTARTING; }

class Episode;
Episode* g_episode = nullptr;

class Episode {
public:
    explicit Episode(FuzzBytes& in)
        : kind_(in.Byte()),
          flags_(in.Byte()),
          timing_(in.Byte()),
          clock_(BASE_BUDGET + BUDGET_PER_BYTE * static_cast<long>(in.Size())),
          ticksLeft_(BASE_BUDGET + BUDGET_PER_BYTE * static_cast<long>(in.Size())),
          logger_(MakeLogger(kind_, in), in),
          edits_(ReadEdits(in)) {
        g_episode = this;
        SetAnsiCodePage(CODE_PAGES[flags_ >> 5]);
        logger_.refusedOpens = timing_ & 3;
        logger_.restartDelay = std::chrono::milliseconds(100) * (timing_ >> 4);
        SetHidAccess(&logger_);
        SetLocalClock(&localClock_);
        dlg_.OnInitDialog();
        // The dialog's own reader does not start (see LLVMFuzzerInitialize):
        // this one, bound to the dialog as its own is, takes its turns.
        clock_.Drive(&reader_);
    }

    ~Episode() {
        clock_.Drive(nullptr);
        SetLocalClock(nullptr);
        SetHidAccess(nullptr);
        g_episode = nullptr;
    }

    void Run() {
        Plug();
        if (Button() == u"Configure") {
            phase_ = "editing";
            for (const Edit& edit : edits_) Apply(edit);
            phase_ = "configuring";
            if ((flags_ & 8) == 0) form().UserClicks(IDC_CONFIGURE);
            Step();  // the tick that takes the request
            StepUntil(Settled);
        }
        phase_ = "unplugging";
        logger_.UnplugAll();
        StepUntil([] { return Settled() && g_deviceCount.load() == 0; });
        if (Button() != u"Input Device") Fail("no logger, yet the button shows \"" + ToUtf8(Button()) + "\"");
        if (g_cmdQueueLength != 0 || g_configPending) Fail("records left in the queue with no logger");
    }

    [[noreturn]] void Fail(const std::string& what) {
        std::fprintf(stderr,
                     "%s: %s\n  button \"%s\", link event %d, upgrade state %d, devices %d, queue %d%s, "
                     "logger %s\n",
                     phase_, what.c_str(), ToUtf8(Button()).c_str(), g_linkEvent.load(), g_upgradeState.load(),
                     g_deviceCount.load(), g_cmdQueueLength, g_configPending ? ", pending" : "",
                     logger_.PresentOrReturning() ? "attached" : "gone");
        __builtin_trap();
    }

private:
    Form& form() { return dlg_.form(); }
    std::u16string Button() { return form().GetWindowText(IDC_CONFIGURE); }

    // The reader takes its turns until the dialog's timer comes due, then
    // the tick; the button shows one of its states after every tick.
    void Step() {
        const LoopTimerHost& timer = frontEnd_.LoopTimer();
        while (Now() < timer.Due()) {
            // The reader would only wait for the tick to take its event.
            if (g_linkEvent.load() != LINK_NONE) {
                clock_.Advance(timer.Due() - Now());
                break;
            }
            clock_.RunReader();
        }
        if (--ticksLeft_ < 0) Fail("the dialog ran out of its ticks: the run hangs");
        frontEnd_.Tick(dlg_);
        const std::u16string button = Button();
        if (!IsButtonText(button)) Fail("the button shows \"" + ToUtf8(button) + "\"");
        if (g_trace && button != shownButton_) {
            std::fprintf(stderr, "%s: button \"%s\" at %lld ms\n", phase_, ToUtf8(button).c_str(),
                         static_cast<long long>((Now() - start_) / std::chrono::milliseconds(1)));
        }
        shownButton_ = button;
    }

    template <class Done>
    void StepUntil(Done done) {
        while (!done()) Step();
    }

    void Plug() {
        phase_ = "plugging";
        if ((flags_ & 1) != 0) form().SetCheck(IDC_AUTO_SETUP, 1);
        if ((flags_ & 2) != 0) form().UserClicks(IDC_LOCK_SETTINGS);
        Step();  // the first tick
        logger_.Plug((flags_ & 4) != 0);
        StepUntil([] { return g_hRead.load() != INVALID_HID_HANDLE || g_linkEvent.load() != LINK_NONE; });
        StepUntil(Settled);
    }

    // As a person can: only into enabled controls, one action per tick.
    void Apply(const Edit& edit) {
        if (!form().IsWindowEnabled(edit.id)) return;
        if (std::find(std::begin(EDITS), std::end(EDITS), edit.id) != std::end(EDITS)) {
            form().UserTypes(edit.id, edit.text);
        } else if (std::find(std::begin(LISTS), std::end(LISTS), edit.id) != std::end(LISTS)) {
            const int count = form().GetCount(edit.id);
            if (count > 0) form().UserPicks(edit.id, edit.pick % count);
        } else {
            form().UserClicks(edit.id);
        }
        Step();
    }

    const uint8_t kind_;
    const uint8_t flags_;
    const uint8_t timing_;
    SteppingClock clock_;  // before all that reads the clock
    long ticksLeft_;
    ScriptedLogger logger_;
    const std::vector<Edit> edits_;
    FakeLocalClock localClock_;
    HeadlessFrontEnd frontEnd_;
    CUSBDlg dlg_{frontEnd_.Timer()};
    DialogUpgradeBranch upgradeBranch_{dlg_};
    ReaderThread reader_{&upgradeBranch_};
    const char* phase_ = "starting";
    const MonotonicTime start_ = Now();
    std::u16string shownButton_;
};

// Message boxes close at once; each must hold one of the tool's own texts.
class CheckedMessages : public MessageBoxHost {
public:
    void Show(std::u16string_view text) override {
        const std::u16string shown(text);
        if (g_trace) std::fprintf(stderr, "message \"%s\"\n", ToUtf8(shown).c_str());
        if (!IsSystemMessage(shown) && g_episode) g_episode->Fail("a message not the tool's own: \"" + ToUtf8(shown) + "\"");
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static CheckedMessages messages;
    SetMessageBoxHost(&messages);
    g_trace = std::getenv("ANSWER_TRACE") != nullptr;
    InstallStandInImages();
    // The dialog's reader thread never starts: the fuzzer runs its loop.
    SetReaderThreadStarter([](std::function<void()>) { return std::thread(); });
    // Nor does an upgrade ask the machine's bus for a lock.
    SetSleepInhibitor(NoSleepInhibitor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    Episode(in).Run();
    return 0;
}
