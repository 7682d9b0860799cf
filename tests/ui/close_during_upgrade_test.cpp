// Ending the window while a firmware image is sent: the close box, Escape and
// Enter outside a push button ask first, and the answer decides (the question
// is withdrawn once the upgrade and its write have ended); at any other time
// they end the window at once. The window runs as the program runs it,
// through the Qt front end's DoModal, over a simulated logger.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "ui/own_questions.h"
#include "window_upgrade_session.h"

namespace {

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

const Way WAYS[] = {Way::CloseBox, Way::Escape, Way::ReturnInAnEdit};

TEST(CloseDuringUpgrade, WhileNoImageIsSentTheWindowEndsAtOnceWithoutAQuestion) {
    for (Way way : WAYS) {
        SCOPED_TRACE(NameOf(way));
        WindowUpgradeSession session;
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
        WindowUpgradeSession session;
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
        WindowUpgradeSession session;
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
        WindowUpgradeSession session;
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

// The question asked while the image is sent is withdrawn once the upgrade,
// and the write after it, have ended, however they did: it no longer asks
// about anything. Withdrawn, it declines, and the window stays with what
// became of the logger.
TEST(CloseDuringUpgrade, TheQuestionIsWithdrawnOnceTheUpgradeAndItsWriteHaveEnded) {
    const struct {
        const char* what;
        std::function<void(SimLogger&)> goOn;  // the stalled logger answers again, so
        const char16_t* boxShown;              // the logger program's box, if any
    } cases[] = {
        {"upgraded and written", [](SimLogger& l) { l.faults.silentAnswers = 0; }, nullptr},
        {"the image refused",
         [](SimLogger& l) {
             l.faults.refuseImageReport = BLOCK_READS + STALLED_AT_REPORT + 5;
             l.faults.silentAnswers = 0;
         },
         u"升级操作被拒绝!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowUpgradeSession session;
        session.answer = [](QWidget& parent) { return AskOwnQuestion(parent, OwnQuestion::CloseDuringUpgrade); };
        bool asked = false;
        bool answeredByHand = false;
        bool stayed = false;
        QString readBack;
        session.Run([&](MainWindow& window) {
            session.StartAndStallTheUpgrade(window);
            if (testing::Test::HasFatalFailure()) return;
            // While the question is open the image goes on, the logger
            // restarts and comes back; nobody answers, unless nothing
            // withdraws the question at all.
            QElapsedTimer waited;
            waited.start();
            QTimer world;
            QObject::connect(&world, &QTimer::timeout, [&] {
                auto* box = window.findChild<QMessageBox*>(QStringLiteral("closeDuringUpgradeQuestion"));
                if (box && box->isVisible() && !asked) {
                    asked = true;
                    session.bus.Modify(session.id, c.goOn);
                }
                if (ButtonText(window) == RESTARTING && !session.bus.Present(session.id)) {
                    session.bus.Replug(session.id);
                }
                if (box && box->isVisible() && waited.elapsed() > 30000) {
                    answeredByHand = true;
                    box->button(QMessageBox::No)->click();
                }
            });
            world.start(10);
            window.close();
            world.stop();
            stayed = window.isVisible();
            readBack = qobject_cast<QLabel*>(window.ControlWidget(IDC_READ_BACK))->text();
        });
        EXPECT_TRUE(asked);
        EXPECT_FALSE(answeredByHand);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(session.questions, 1);
        if (c.boxShown) {
            ASSERT_EQ(session.messages.Texts().size(), 1u);
            EXPECT_EQ(session.messages.Texts()[0], c.boxShown);
        } else {
            EXPECT_TRUE(session.messages.Texts().empty());
            EXPECT_EQ(readBack, QStringLiteral("Written and verified: you can unplug the logger."));
        }
    }
}

}  // namespace
