// Ending the window while a firmware image is sent: the close box, Escape and
// Enter outside a push button ask first, and the answer decides; at any other
// time they end the window at once. The window runs as the program runs it,
// through the Qt front end's DoModal, over a simulated logger.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

#include "dialog/form_table.h"
#include "qt_wait.h"
#include "sim/stand_in_images.h"
#include "support/configuration_codes.h"
#include "support/upgrade_rig.h"
#include "ui/main_window.h"
#include "ui/qt_front_end.h"
#include "upgrade/stored_image.h"

namespace {

constexpr size_t BLOCK_READS = 9;        // the parameter block in chunks of 58
constexpr int STALLED_AT_REPORT = 20;    // image reports the logger answers before it falls silent
const QString CONFIGURE = QStringLiteral("Configure");
const QString RESTARTING = QStringLiteral("正在更新固件");
const QString CONFIGURING = QStringLiteral("配置中...");

enum class Way { CloseBox, Escape, ReturnInAnEdit };

const char* NameOf(Way way) {
    switch (way) {
    case Way::CloseBox: return "close box";
    case Way::Escape: return "Escape";
    case Way::ReturnInAnEdit: return "Return in an edit";
    }
    return "?";
}

// What a person does to end the window, delivered as the platform does.
void RequestClose(MainWindow& window, Way way) {
    QWidget* edit = window.ControlWidget(IDC_DEVICE_NAME);
    switch (way) {
    case Way::CloseBox:
        window.close();  // the close event the window manager sends
        break;
    case Way::Escape:
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        break;
    case Way::ReturnInAnEdit:
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    }
}

QString ButtonText(MainWindow& window) {
    return qobject_cast<QPushButton*>(window.ControlWidget(IDC_CONFIGURE))->text();
}

// The program's dialog and window over one simulated logger that is due for
// an upgrade. Its restart lasts until the test plugs it back, so that every
// state of the upgrade can be looked at for as long as needed.
class Session {
public:
    Session() {
        SetHidAccess(&bus);
        InstallStandInImages();
        SimLogger logger = LoggerWith(0x5010, 1);
        logger.restartDelay = std::chrono::hours(1);
        id = bus.Plug(std::move(logger));
    }
    ~Session() { SetHidAccess(nullptr); }

    // Runs the dialog modally; `script` runs in its loop once the window is
    // open. Returns when the dialog's run has returned. A script that stops
    // early leaves the window open: it is then ended here, without a question.
    void Run(const std::function<void(MainWindow&)>& script) {
        QtFrontEnd frontEnd(boxes);
        frontEnd.onOpened = [&](MainWindow& window) {
            window.SetCloseQuestion([this](QWidget& parent) {
                ++questions;
                return answer(parent);
            });
            script(window);
            if (window.isVisible()) {
                window.SetImageBeingSent(nullptr);
                window.reject();
            }
        };
        CUSBDlg dlg(frontEnd.Timer());
        frontEnd.DoModal(dlg);
        returned = true;
    }

    // Waits for the loaded logger, makes it fall silent partway through the
    // image, presses Configure and waits until the image stalls there.
    void StartAndStallTheUpgrade(MainWindow& window) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
        bus.Modify(id, [](SimLogger& l) {
            l.faults.silentFromReport = BLOCK_READS + STALLED_AT_REPORT;
            l.faults.silentAnswers = -1;
        });
        QTest::mouseClick(window.ControlWidget(IDC_CONFIGURE), Qt::LeftButton);
        ASSERT_TRUE(ProcessEventsUntil([&] {
            return g_upgradeState.load() == UPGRADE_SENDING &&
                   bus.Received(id).size() >= BLOCK_READS + STALLED_AT_REPORT;
        }));
    }

    // The logger answers again; the image goes on.
    void Resume() {
        bus.Modify(id, [](SimLogger& l) { l.faults.silentAnswers = 0; });
    }

    // The rest of an upgrade that was let go on: the restart text, the
    // logger back with the new firmware, and its configuration.
    void ExpectTheUpgradeToComplete(MainWindow& window) {
        // The button turns as the closing command is made, before the reader
        // has written it: the logger is plugged back once it has left.
        ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == RESTARTING && !bus.Present(id); }));
        bus.Replug(id);
        ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURING; }));
        EXPECT_EQ(bus.Image(id), std::vector<uint8_t>(STAND_IN_NOISE_IMAGE.begin(), STAND_IN_NOISE_IMAGE.end()));
        EXPECT_EQ(bus.Block(id)[BLOCK_FW_VERSION_LOW.offset], 0x16);
        std::vector<uint8_t> codes;
        for (const Report& r : bus.Received(id)) codes.push_back(r[REPORT_CODE]);
        EXPECT_EQ(LastCodes(codes, WrittenConfigurationEnd().size()), WrittenConfigurationEnd());
        EXPECT_TRUE(messages.Texts().empty());
    }

    SimBus bus;
    int id = 0;
    QtMessageBoxHost boxes;
    RecordedMessages messages;  // in the place of the Qt boxes: none may wait for a person
    std::function<bool(QWidget&)> answer = [](QWidget&) { return false; };
    int questions = 0;
    bool returned = false;
};

const Way WAYS[] = {Way::CloseBox, Way::Escape, Way::ReturnInAnEdit};

TEST(CloseDuringUpgrade, WhileNoImageIsSentTheWindowEndsAtOnceWithoutAQuestion) {
    for (Way way : WAYS) {
        SCOPED_TRACE(NameOf(way));
        Session session;
        bool endedAtOnce = false;
        session.Run([&](MainWindow& window) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return ButtonText(window) == CONFIGURE; }));
            RequestClose(window, way);
            endedAtOnce = !window.isVisible();
        });
        EXPECT_TRUE(endedAtOnce);
        EXPECT_TRUE(session.returned);
        EXPECT_EQ(session.questions, 0);
    }
}

TEST(CloseDuringUpgrade, AnsweredNoTheWindowStaysAndTheUpgradeCompletes) {
    for (Way way : WAYS) {
        SCOPED_TRACE(NameOf(way));
        Session session;
        bool stayed = false;
        session.Run([&](MainWindow& window) {
            session.StartAndStallTheUpgrade(window);
            if (testing::Test::HasFatalFailure()) return;
            RequestClose(window, way);
            stayed = window.isVisible();
            session.Resume();
            session.ExpectTheUpgradeToComplete(window);
            // Once the image is in, closing is immediate again.
            const int asked = session.questions;
            RequestClose(window, way);
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(session.questions, asked);
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(session.questions, 1);
        EXPECT_TRUE(session.returned);
    }
}

TEST(CloseDuringUpgrade, AnsweredYesTheDialogEnds) {
    for (Way way : WAYS) {
        SCOPED_TRACE(NameOf(way));
        Session session;
        session.answer = [](QWidget&) { return true; };
        bool ended = false;
        session.Run([&](MainWindow& window) {
            session.StartAndStallTheUpgrade(window);
            if (testing::Test::HasFatalFailure()) return;
            RequestClose(window, way);
            ended = !window.isVisible();
        });
        EXPECT_TRUE(ended);
        EXPECT_EQ(session.questions, 1);
        EXPECT_TRUE(session.returned);
    }
}

// The image is finished while the question is open: the answer still
// decides, whichever it is.
TEST(CloseDuringUpgrade, TheAnswerDecidesAlsoWhenTheImageEndsWhileItIsAsked) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Session session;
        session.answer = [&](QWidget&) {
            session.Resume();
            EXPECT_TRUE(ProcessEventsUntil([] { return g_upgradeState.load() != UPGRADE_SENDING; }));
            return yes;
        };
        bool open = false;
        session.Run([&](MainWindow& window) {
            session.StartAndStallTheUpgrade(window);
            if (testing::Test::HasFatalFailure()) return;
            RequestClose(window, Way::CloseBox);
            open = window.isVisible();
            if (open) session.ExpectTheUpgradeToComplete(window);
        });
        EXPECT_EQ(open, !yes);
        EXPECT_EQ(session.questions, 1);
        EXPECT_TRUE(session.returned);
    }
}

// The window's own question: Escape and Return (its default button) answer
// No, and the window stays.
TEST(CloseDuringUpgrade, TheQuestionsEscapeAndDefaultAnswerAreNo) {
    Form form{MainDialogTemplate()};
    MainWindow window(form, QString::fromUtf16(DIALOG_CAPTION), DIALOG_WIDTH, DIALOG_HEIGHT);
    window.SetImageBeingSent([] { return true; });
    window.show();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        bool answered = false;
        QTimer person;
        QObject::connect(&person, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                person.stop();
                EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
                QTest::keyClick(box, key);
                answered = true;
            }
        });
        person.start(10);
        window.close();
        EXPECT_TRUE(answered);
        EXPECT_TRUE(window.isVisible());
    }
}

}  // namespace
