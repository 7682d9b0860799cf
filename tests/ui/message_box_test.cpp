/*
 * Shows the Qt message boxes of QtMessageBoxHost and checks what they say. In each test a
 * BoxCloser timer on the GUI thread accepts whatever QMessageBox is the active modal widget and
 * records its caption and text, plus its informative text and accessible description. A box raised
 * on another thread is shown by the GUI thread's event loop while that thread waits. After
 * StopShowingOthers, such a thread returns at once. A reader's box can appear while the GUI thread
 * itself waits in SendReport. Chinese texts get an English line below them unless LANG is Chinese.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "hid/command_exchange.h"
#include "support/link_rig.h"
#include "qt_wait.h"
#include "ui/qt_message_box_host.h"

namespace {

constexpr uint8_t END_RECORD = 0xFF;

// Closes every message box the GUI thread shows, remembering caption and text.
class BoxCloser {
public:
    // The timer fires inside any event loop the GUI thread runs, the box's own modal loop
    // included. Each timeout closes at most one box, so no box ever waits for a person.
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen.push_back(box->windowTitle() + "|" + box->text());
                english.push_back(box->informativeText() + "|" + box->accessibleDescription());
                box->accept();
            }
        });
        timer_.start(10);
    }
    // One "caption|text" entry for each box closed, in the order they were shown.
    QStringList seen;
    QStringList english;  // each box's informative text and accessible description

private:
    QTimer timer_;
};

TEST(QtMessageBoxes, AReaderBoxIsShownWhileTheDialogThreadWaitsInAnExchange) {
    LinkRig rig;
    const int id = rig.Connect();
    ASSERT_TRUE(rig.connected);
    QtMessageBoxHost host;  // in the place of the rig's recorded boxes
    BoxCloser closer;
    Report illegal = MakeReport(REPLY_STATUS, {7});
    illegal[2] = 65;
    // Queued before the send, so the reader meets it while SendReport is waiting for its answer.
    rig.bus.InjectReport(id, illegal);
    // This thread is the GUI thread and the dialog's: the reader's box is
    // shown by its wait, then the answer comes through.
    EXPECT_EQ(SendReport(END_RECORD, 6, 0, nullptr), SendResult::Ok);
    EXPECT_EQ(closer.seen, QStringList{QtMessageBoxHost::Caption() + "|" + QStringLiteral("HID接收到非法帧!")});
    // The box went through the Qt host, so the rig's recorded messages stay empty.
    EXPECT_TRUE(rig.messages.Texts().empty());
}

TEST(QtMessageBoxes, AnotherThreadsBoxIsShownByTheEventLoopAndHoldsItsThread) {
    QtMessageBoxHost host;
    BoxCloser closer;
    std::atomic<bool> returned{false};
    std::thread other([&] {
        // Blocks this thread until the closer accepts the box, which only happens while the GUI
        // thread is processing events.
        AfxMessageBox(u"first line\r\nsecond line");
        returned = true;
    });
    EXPECT_TRUE(ProcessEventsUntil([&] { return returned.load(); }));
    other.join();
    // The "\r\n" of the message arrives in the box as "\n".
    EXPECT_EQ(closer.seen, QStringList{QtMessageBoxHost::Caption() + "|first line\nsecond line"});
    EXPECT_EQ(QtMessageBoxHost::Caption(), QStringLiteral("test_ui"));
}

TEST(QtMessageBoxes, AChineseTextHasItsEnglishBelowItUnlessTheUserReadsChinese) {
    QtMessageBoxHost host;
    BoxCloser closer;
    // LC_ALL and then LC_MESSAGES take precedence over LANG, so both are cleared for LANG alone to
    // choose the language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    AfxMessageBox(u"%s: 数值必须在%d至%d之内!", {u"Start Delay", 0, 1440});
    AfxMessageBox(u"Configuration interrupted.");
    std::thread reader([] { AfxMessageBox(u"HID接收错误!"); });
    // Three boxes: the two shown on this thread and the thread's box, which appears only once
    // ProcessEventsUntil runs the loop.
    EXPECT_TRUE(ProcessEventsUntil([&] { return closer.seen.size() == 3; }));
    reader.join();
    setenv("LANG", "zh_CN.UTF-8", 1);
    AfxMessageBox(u"HID接收错误!");
    EXPECT_EQ(closer.seen.last(), QtMessageBoxHost::Caption() + "|" + QStringLiteral("HID接收错误!"));
    const QString range = QStringLiteral("Start Delay: must be between 0 and 1440");
    // One entry per box in order. Both Chinese boxes shown under de_DE get their English twice,
    // the English text gets none, and the last Chinese box, under zh_CN, gets none either.
    EXPECT_EQ(closer.english, (QStringList{range + "|" + range, "|", "HID receive error|HID receive error", "|"}));
}

TEST(QtMessageBoxes, AfterTheDialogHasClosedOtherThreadsGoOnAtOnce) {
    QtMessageBoxHost host;
    host.StopShowingOthers();
    std::thread other([] { AfxMessageBox(u"never shown"); });
    // join returns here only because the thread's call does not wait for a box.
    other.join();  // would hang if it waited for the GUI thread
}

}  // namespace
