#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/dialog_controls.h"

namespace {

using namespace std::chrono_literals;

constexpr int BUTTON = 1;
constexpr int EDIT = 2;

Form TwoControls() {
    Control button;
    button.id = BUTTON;
    button.kind = ControlKind::PushButton;
    Control edit;
    edit.id = EDIT;
    edit.kind = ControlKind::Edit;
    return Form({button, edit});
}

// An observer that blocks in its first call until released, as one writing
// to a full pipe would, and reads the form while it is told.
class BlockingObserver : public FormObserver {
public:
    explicit BlockingObserver(Form& form) : form_(form) {}
    void ControlChanged(size_t index) override {
        if (calls_++ > 0) return;
        seen = form_.At(index).text;  // the form may be read from a call
        entered.set_value();
        release.get_future().wait();
    }
    void FocusChanged(size_t) override {}
    void Invalidated(size_t) override {}

    std::u16string seen;
    std::promise<void> entered;
    std::promise<void> release;

private:
    Form& form_;
    std::atomic<int> calls_{0};
};

// An observer runs with no lock of the form held: while it blocks on the
// thread that made the change, another thread reads and changes the form,
// and the observer cannot go away under a call that is still running.
TEST(FormObserver, IsToldOutsideTheFormsLock) {
    Form form = TwoControls();
    BlockingObserver observer(form);
    form.SetObserver(&observer);
    std::future<void> entered = observer.entered.get_future();
    std::thread changer([&] { form.SetWindowText(BUTTON, u"升级中(01%)"); });
    entered.wait();

    std::future<std::u16string> read = std::async(std::launch::async, [&] {
        form.EnableWindow(EDIT, false);
        return form.GetWindowText(BUTTON);
    });
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(read.get(), u"升级中(01%)");
    EXPECT_EQ(observer.seen, u"升级中(01%)");

    std::future<void> detached = std::async(std::launch::async, [&] { form.SetObserver(nullptr); });
    EXPECT_EQ(detached.wait_for(50ms), std::future_status::timeout);  // the call is still under way
    observer.release.set_value();
    changer.join();
    detached.wait();
}

// What the dialog sets again and again (its labels and button on every load
// and loss) costs the window nothing when it is what they already show; an
// edit still sends EN_CHANGE, which its handler relies on.
TEST(FormObserver, ATextSetAgainIsToldOnlyForAnEdit) {
    class Counting : public FormObserver {
    public:
        void ControlChanged(size_t) override { ++changes; }
        void FocusChanged(size_t) override {}
        void Invalidated(size_t) override {}
        int changes = 0;
    };
    const struct {
        int id;
        bool told;
    } cases[] = {{BUTTON, false}, {EDIT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Form form = TwoControls();
        int notifications = 0;
        form.SetNotificationSink([&](int, Notification) { ++notifications; });
        form.SetWindowText(c.id, u"Configure");
        Counting observer;
        form.SetObserver(&observer);
        const uint64_t revision = form.Revision(c.id);
        const int notified = notifications;

        form.SetWindowText(c.id, u"Configure");
        EXPECT_EQ(observer.changes, c.told ? 1 : 0);
        EXPECT_EQ(notifications - notified, c.told ? 1 : 0);
        EXPECT_EQ(form.Revision(c.id) != revision, c.told);
        form.SetWindowText(c.id, u"配置中...");
        EXPECT_EQ(observer.changes, c.told ? 2 : 1);
        form.SetObserver(nullptr);
    }
}

}  // namespace
