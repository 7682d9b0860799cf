// The window's "Open profile..." and "Save profile...": a saved profile opens
// back into the form over the dialog's own ticks, a profile that does not fit
// changes nothing and says why in one box, a form that holds only the
// defaults is saved only when the person confirms it (a question withdrawn
// once a logger loads), Save saves what the form held when pressed, and both
// have their shortcuts.
// The dialog runs as the program runs it, over a simulated logger.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "dialog/control_ids.h"
#include "dialog/dialog_template.h"
#include "dialog/usb_dlg.h"
#include "platform/utf8.h"
#include "profile/profile_in_form.h"
#include "profile/profile_json.h"
#include "qt_wait.h"
#include "params/third_channel.h"
#include "sim/sim_bus.h"
#include "support/upgrade_rig.h"
#include "support/recorded_messages.h"
#include "ui/main_window.h"
#include "ui/own_questions.h"
#include "ui/qt_front_end.h"

namespace {

std::string Shown(const Form& form) { return ProfileToJson(ProfileFromForm(form)); }

std::string FileText(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// The program's dialog and window over one simulated logger, or none; the
// file dialogs answer `path`, and the question before saving the defaults
// answers `saveDefaults`.
class Session {
public:
    explicit Session(bool withLogger = true) : withLogger_(withLogger) {
        SetHidAccess(&bus);
        if (withLogger_) id = bus.Plug();
    }
    ~Session() { SetHidAccess(nullptr); }

    // Runs `script` in the dialog's loop once the logger is loaded (at once
    // without one).
    void Run(const std::function<void(MainWindow&, Form&)>& script) {
        QtFrontEnd frontEnd(boxes);
        CUSBDlg dlg(frontEnd.Timer());
        frontEnd.onOpened = [&](MainWindow& window) {
            window.Profiles().SetChoosers([this] { return path; }, [this] { return path; });
            window.Profiles().SetDefaultsQuestion([this](QWidget&) {
                ++defaultsQuestions;
                return saveDefaults;
            });
            const auto loaded = [&] {
                return qobject_cast<QPushButton*>(window.ControlWidget(IDC_CONFIGURE))->text() ==
                       QStringLiteral("Configure");
            };
            if (!withLogger_ || ProcessEventsUntil(loaded)) {
                script(window, dlg.form());
            } else {
                ADD_FAILURE() << "the logger was not loaded";
            }
            window.reject();
        };
        frontEnd.DoModal(dlg);
    }

    // Lets the dialog's ticks catch up with what was typed, until the
    // maximum recording time shows something other than `before`.
    static void AwaitRecordingTimeOtherThan(const Form& form, const std::u16string& before) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return form.GetWindowText(IDC_MAX_REC_TIME) != before; }));
    }

    SimBus bus;
    int id = -1;  // the logger plugged in first, if any
    QtMessageBoxHost boxes;
    RecordedMessages messages;  // in the place of the Qt boxes: none may wait for a person
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("cold-room.json"));
    bool saveDefaults = false;
    int defaultsQuestions = 0;

private:
    bool withLogger_;
};

// A person turns the alarm over (the limits follow it on the next tick, so
// a profile's limits can be typed only after that tick), changes the
// temperature unit (which rewrites the limits on the next tick), the interval
// (which the maximum recording time follows) and a text.
void ChangeSettings(Form& form, const std::u16string& name, const std::u16string& interval) {
    const std::u16string recordingTime = form.GetWindowText(IDC_MAX_REC_TIME);
    form.UserClicks(IDC_ENABLE_ALARM);
    form.UserPicks(IDC_TEMP_UNIT, 1 - form.GetCurSel(IDC_TEMP_UNIT));
    form.UserTypes(IDC_DEVICE_NAME, name);
    form.UserTypes(IDC_LOG_INTERVAL, interval);
    Session::AwaitRecordingTimeOtherThan(form, recordingTime);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return form.IsWindowEnabled(IDC_TEMP_LOW) == (form.GetCheck(IDC_ENABLE_ALARM) == 1); }));
}

TEST(ProfileMenu, ASavedProfileOpensBackAfterTheFormWasChanged) {
    Session session;
    session.Run([&](MainWindow& window, Form& form) {
        ChangeSettings(form, u"Cold Room 3", u"30");
        if (testing::Test::HasFatalFailure()) return;
        const std::string saved = Shown(form);
        const std::u16string recordingTime = form.GetWindowText(IDC_MAX_REC_TIME);
        window.Profiles().SaveAction()->trigger();
        EXPECT_EQ(FileText(session.path), saved);

        ChangeSettings(form, u"Freezer", u"10");
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_NE(Shown(form), saved);
        window.Profiles().OpenAction()->trigger();
        EXPECT_EQ(Shown(form), saved);
        EXPECT_EQ(window.ControlWidget(IDC_DEVICE_NAME)->property("text").toString(), QStringLiteral("Cold Room 3"));
        // The derived display follows as it does for typing.
        EXPECT_TRUE(ProcessEventsUntil([&] { return form.GetWindowText(IDC_MAX_REC_TIME) == recordingTime; }));
    });
    EXPECT_TRUE(session.messages.Texts().empty());
    // The form held the logger's settings: nothing to warn of.
    EXPECT_EQ(session.defaultsQuestions, 0);
}

TEST(ProfileMenu, WithNoLoggerLoadedTheDefaultsAreSavedOnlyWhenThePersonConfirms) {
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "confirmed" : "declined");
        Session session(false);
        session.saveDefaults = confirmed;
        std::string shown;
        session.Run([&](MainWindow& window, Form& form) {
            shown = Shown(form);
            window.Profiles().SaveAction()->trigger();
        });
        EXPECT_EQ(session.defaultsQuestions, 1);
        EXPECT_EQ(QFile::exists(session.path), confirmed);
        if (confirmed) {
            EXPECT_EQ(FileText(session.path), shown);
        }
    }
}

bool LoggerLoaded(MainWindow& window) {
    return qobject_cast<QPushButton*>(window.ControlWidget(IDC_CONFIGURE))->text() == QStringLiteral("Configure");
}

// The question about saving the defaults is withdrawn once a logger's
// settings come onto the form: nothing is saved under it. Asked again, Save
// saves the logger's settings without a question.
TEST(ProfileMenu, TheDefaultsQuestionIsWithdrawnOnceALoggerLoads) {
    Session session(false);
    bool asked = false;
    bool answeredByHand = false;
    std::string loggers;
    session.Run([&](MainWindow& window, Form& form) {
        window.Profiles().SetDefaultsQuestion(
            [](QWidget& parent) { return AskOwnQuestion(parent, OwnQuestion::SaveDefaults); });
        // Nobody answers: the logger is plugged in while the question is open.
        QElapsedTimer waited;
        waited.start();
        QTimer world;
        QObject::connect(&world, &QTimer::timeout, [&] {
            auto* box = window.findChild<QMessageBox*>(QStringLiteral("saveDefaultsQuestion"));
            if (!box || !box->isVisible()) return;
            if (!asked) session.bus.Plug();
            asked = true;
            // Long after the logger would have loaded: nothing withdrew it.
            if (waited.elapsed() > 30000) {
                answeredByHand = true;
                box->button(QMessageBox::Save)->click();
            }
        });
        world.start(10);
        window.Profiles().SaveAction()->trigger();
        world.stop();
        EXPECT_TRUE(LoggerLoaded(window));
        EXPECT_FALSE(QFile::exists(session.path));
        window.Profiles().SetDefaultsQuestion([&](QWidget&) {
            ++session.defaultsQuestions;
            return true;
        });
        loggers = Shown(form);
        window.Profiles().SaveAction()->trigger();
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(answeredByHand);
    EXPECT_EQ(session.defaultsQuestions, 0);
    EXPECT_EQ(FileText(session.path), loggers);
}

// Save writes what the form held when it was pressed, what the question (if
// any) asked about: a logger loaded while the file dialog is open changes
// nothing of it, whether the form held the defaults or another logger's.
TEST(ProfileMenu, SaveSavesWhatTheFormHeldWhenItWasPressed) {
    for (const bool withLogger : {false, true}) {
        SCOPED_TRACE(withLogger ? "a logger's settings" : "the defaults");
        Session session(withLogger);
        session.saveDefaults = true;
        std::string pressed;
        std::string loadedMeanwhile;
        session.Run([&](MainWindow& window, Form& form) {
            window.Profiles().SetChoosers([] { return QString(); }, [&] {
                if (withLogger) {
                    session.bus.Unplug(session.id);
                    EXPECT_TRUE(ProcessEventsUntil([&] { return !LoggerLoaded(window); }));
                }
                session.bus.Plug(LoggerWith(0x5016, CH3_WIND_SPEED));
                EXPECT_TRUE(ProcessEventsUntil([&] { return LoggerLoaded(window); }));
                loadedMeanwhile = Shown(form);
                return session.path;
            });
            pressed = Shown(form);
            window.Profiles().SaveAction()->trigger();
        });
        EXPECT_EQ(session.defaultsQuestions, withLogger ? 0 : 1);
        ASSERT_NE(loadedMeanwhile, pressed);
        EXPECT_EQ(FileText(session.path), pressed);
    }
}

TEST(ProfileMenu, AFormFilledFromAProfileIsSavedWithoutAQuestion) {
    Session session(false);
    WriteFile(session.path,
              R"({"format": "datalogger-config profile", "version": 1, "settings": {"device_name": "Freezer"}})");
    session.Run([&](MainWindow& window, Form& form) {
        window.Profiles().OpenAction()->trigger();
        ASSERT_EQ(form.GetWindowText(IDC_DEVICE_NAME), u"Freezer");
        window.Profiles().SaveAction()->trigger();
    });
    EXPECT_EQ(session.defaultsQuestions, 0);
    EXPECT_NE(FileText(session.path).find("Freezer"), std::string::npos);
    EXPECT_TRUE(session.messages.Texts().empty());
}

TEST(ProfileMenu, AProfileThatDoesNotFitChangesNothingAndSaysWhyInOneBox) {
    const struct {
        const char* what;
        std::string text;
        std::string message;  // what the box says after the file's path
    } cases[] = {
        {"another version",
         R"({"format": "datalogger-config profile", "version": 2, "settings": {"device_name": "Freezer"}})",
         "version"},
        {"malformed JSON", R"({"format": "datalogger-config profile", "version": 1, "settings": {)", "line 1"},
        {"a list value the logger does not hold",
         R"({"format": "datalogger-config profile", "version": 1,
             "settings": {"device_name": "Freezer", "time_zone": "UTC+99:00"}})",
         "settings.time_zone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        WriteFile(session.path, c.text);
        session.Run([&](MainWindow& window, Form& form) {
            const std::string before = Shown(form);
            window.Profiles().OpenAction()->trigger();
            EXPECT_EQ(Shown(form), before);
        });
        const auto texts = session.messages.Texts();
        ASSERT_EQ(texts.size(), 1u);
        const std::string text = ToUtf8(texts[0]);
        EXPECT_EQ(text.rfind(session.path.toStdString(), 0), 0u) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

TEST(ProfileMenu, TheEntriesAreTheWindowsWithTheirShortcuts) {
    Form form{MainDialogTemplate()};
    MainWindow window(form, QString::fromUtf16(DIALOG_CAPTION), DIALOG_WIDTH, DIALOG_HEIGHT);
    const struct {
        QAction* action;
        QString text;
        QKeySequence keys;
    } entries[] = {
        {window.Profiles().OpenAction(), QStringLiteral("Open profile..."), QKeySequence(Qt::CTRL | Qt::Key_O)},
        {window.Profiles().SaveAction(), QStringLiteral("Save profile..."), QKeySequence(Qt::CTRL | Qt::Key_S)},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(entry.action->text(), entry.text);
        EXPECT_EQ(entry.action->shortcut(), entry.keys);
        EXPECT_TRUE(window.actions().contains(entry.action));
    }
}

}  // namespace
