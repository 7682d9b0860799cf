#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/message_box.h"

// Message boxes as modal QMessageBoxes: OK only, the exclamation icon, the
// program file's base name as caption. A Chinese text has its English on a
// line of its own below it (and as the box's accessible description), unless
// the user's locale is a Chinese one. Qt shows windows on the GUI thread
// only, so a box raised on another thread is queued for the GUI thread and
// its thread waits until the box is closed. The GUI thread shows queued boxes
// from its event loop and from every wait of the link (ServicePending), so a
// dialog thread waiting on the reader never waits on the reader's box.
//
// Construct on the GUI thread; installs itself for its lifetime.
class QtMessageBoxHost : public QObject, public MessageBoxHost {
    Q_OBJECT
public:
    QtMessageBoxHost();
    ~QtMessageBoxHost() override;

    void Show(std::u16string_view text) override;
    void ShowWithEnglish(std::u16string_view text, std::u16string_view english) override;
    void ServicePending() override;

    // The dialog has closed and the process is ending: boxes of other
    // threads are dropped from now on, and their threads go on at once.
    void StopShowingOthers();
    // The window is ending without a person to answer it (asked to by a
    // signal, or its display has gone): every box from now on, and every box
    // a thread waits on, is said on standard error instead, and no thread
    // waits. From any thread.
    void SayOnStandardError();

    // The program file's base name.
    static QString Caption();
    // The box's text: "\r\n" is a line break.
    static QString BoxText(std::u16string_view text);

private:
    struct Request {
        QString text;
        QString english;
        std::atomic<bool> closed{false};
    };
    void ShowNow(const QString& text, const QString& english);
    void Say(const QString& text, const QString& english) const;
    bool OnGuiThread() const;

    std::mutex mutex_;
    std::deque<std::shared_ptr<Request>> queue_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> saying_{false};
    // The caption, taken once: said from any thread, also while the process
    // ends.
    const std::string program_;
};
