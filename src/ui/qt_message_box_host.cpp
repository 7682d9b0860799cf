/*
 * Shows the program's warning boxes with Qt, wherever they are raised. A box raised on the GUI
 * thread runs at once in its own modal loop. A box from another thread becomes a shared Request in
 * queue_; a queued call runs ServicePending on the GUI thread, and the raising thread blocks until
 * the request is closed. stopped_ drops new requests and frees every waiter, and saying_ turns
 * every box, queued or new, into a line on standard error. mutex_ guards queue_, and the two flags
 * are also read without it on the fast paths.
 */
#include "ui/qt_message_box_host.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

#include "platform/english_text.h"
#include "platform/waits.h"

// The caption is converted once, here on the GUI thread, so Say never needs the application object
// from another thread or while the process ends.
QtMessageBoxHost::QtMessageBoxHost() : program_(Caption().toLocal8Bit().toStdString()) { SetMessageBoxHost(this); }

QtMessageBoxHost::~QtMessageBoxHost() {
    // Uninstalled before the queue is dropped, so no new box reaches this object, and threads
    // still waiting are released.
    SetMessageBoxHost(nullptr);
    StopShowingOthers();
}

QString QtMessageBoxHost::Caption() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString QtMessageBoxHost::BoxText(std::u16string_view text) {
    QString out = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

bool QtMessageBoxHost::OnGuiThread() const { return QThread::currentThread() == thread(); }

void QtMessageBoxHost::ShowNow(const QString& text, const QString& english) {
    QMessageBox box(QMessageBox::Warning, Caption(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    if (!english.isEmpty() && !UserReadsChinese()) {
        box.setInformativeText(english);
        box.setAccessibleDescription(english);
    }
    box.exec();
}

// As the command line says a box: the English first, the logger's own text
// whole after it.
void QtMessageBoxHost::Say(const QString& text, const QString& english) const {
    // With English "Write failed" and text T the line is "Write failed (T)"; without English it is
    // the text alone.
    const QString line = english.isEmpty() ? text : english + QStringLiteral(" (") + text + QStringLiteral(")");
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void QtMessageBoxHost::Show(std::u16string_view text) { ShowWithEnglish(text, {}); }

void QtMessageBoxHost::ShowWithEnglish(std::u16string_view text, std::u16string_view english) {
    if (saying_) {
        Say(BoxText(text), BoxText(english));
        return;
    }
    if (OnGuiThread()) {
        ShowNow(BoxText(text), BoxText(english));
        return;
    }
    auto request = std::make_shared<Request>();
    request->text = BoxText(text);
    request->english = BoxText(english);
    {
        std::unique_lock lock(mutex_);
        // Checked again under the lock: SayOnStandardError may have swapped the queue out since
        // the first check, and a request pushed after that swap would be left for a box instead of
        // standard error.
        if (stopped_) return;
        if (saying_) {
            lock.unlock();
            Say(request->text, request->english);
            return;
        }
        queue_.push_back(request);
    }
    // Wakes the GUI thread's event loop, and any wait of the link the GUI
    // thread is in, which then shows the box at once.
    QMetaObject::invokeMethod(this, &QtMessageBoxHost::ServicePending, Qt::QueuedConnection);
    NotifyWaiters();
    // A box on the screen still when the boxes turn to standard error is
    // left to close by itself: its thread goes on.
    WaitUntil([&] { return request->closed.load() || stopped_.load() || saying_.load(); }, MonotonicTime::max());
}

void QtMessageBoxHost::ServicePending() {
    if (!OnGuiThread()) return;
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard lock(mutex_);
            // The lock is released before ShowNow: the box's modal loop can run this method again,
            // and other threads must still be able to queue meanwhile.
            if (queue_.empty() || stopped_) return;
            request = queue_.front();
            queue_.pop_front();
        }
        ShowNow(request->text, request->english);
        request->closed = true;
        NotifyWaiters();
    }
}

void QtMessageBoxHost::StopShowingOthers() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        queue_.clear();
    }
    NotifyWaiters();
}

void QtMessageBoxHost::SayOnStandardError() {
    std::deque<std::shared_ptr<Request>> waiting;
    {
        std::lock_guard lock(mutex_);
        saying_ = true;
        waiting.swap(queue_);
    }
    for (const auto& request : waiting) {
        Say(request->text, request->english);
        request->closed = true;
    }
    NotifyWaiters();
}
