/*
 * Keeps a dialog's controls as plain data behind one mutex and lets program logic and a front end
 * read and change them by control id. Ids are looked up through a table sorted once at
 * construction. Every change bumps the control's revision and then calls the observer with the
 * mutex released, counting calls in flight so SetObserver can wait them out. Sink notifications
 * also go out only after the mutex is dropped, so a sink or observer may call back into the form.
 * The User* methods check that the control is enabled and the input in range before they change
 * anything and notify.
 */
#include "platform/dialog_controls.h"

#include <algorithm>
#include <cassert>

namespace {
// Folds only a to z to upper case; any other unit, non-ASCII letters included, must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

bool StartsWithIgnoringCase(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
    }
    return true;
}
}  // namespace

// Controls with id 0 are left out of byId_, so they can be reached only by index.
Form::Form(std::vector<Control> controls)
    : controls_(std::move(controls)), invalidations_(controls_.size(), 0), revisions_(controls_.size(), 0) {
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].id != 0) byId_.emplace_back(controls_[i].id, i);
    }
    // Of two controls with one id, the first is the one found.
    std::stable_sort(byId_.begin(), byId_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void Form::SetNotificationSink(Sink sink) {
    std::unique_lock lock(mutex_);
    sink_ = std::move(sink);
}

void Form::SetObserver(FormObserver* observer) {
    std::unique_lock lock(mutex_);
    observer_ = observer;
    // A call already under way on another thread may still reach the old
    // observer: it is let finish before the observer may go away.
    callsDone_.wait(lock, [this] { return observerCalls_ == 0; });
}

// Runs `call` on the observer with no lock of the form held, so that an
// observer may read the form, and one that blocks holds up only the thread
// that made the change.
template <class Call>
void Form::TellObserver(std::unique_lock<std::mutex>& lock, Call call) {
    FormObserver* observer = observer_;
    if (!observer) return;
    ++observerCalls_;
    lock.unlock();
    call(*observer);
    lock.lock();
    // The waiters are woken only when the last call in flight ends, which is the condition
    // SetObserver waits for.
    if (--observerCalls_ == 0) callsDone_.notify_all();
}

size_t Form::Count() const { return controls_.size(); }

Control Form::At(size_t index) const {
    std::unique_lock lock(mutex_);
    return controls_.at(index);
}

Control Form::Get(int id) const {
    std::unique_lock lock(mutex_);
    return Find(id);
}

// Reads byId_ without the mutex, since only the constructor writes it and controls_ never changes
// size. An absent id, 0 included, gives controls_.size().
size_t Form::IndexOf(int id) const {
    const auto found = std::lower_bound(byId_.begin(), byId_.end(), id,
                                        [](const std::pair<int, size_t>& entry, int key) { return entry.first < key; });
    return found != byId_.end() && found->first == id ? found->second : controls_.size();
}

// With assertions off, an unknown id reaches controls_.at(size), which throws std::out_of_range.
Control& Form::Find(int id) {
    const size_t index = IndexOf(id);
    assert(index < controls_.size() && "no control with this id");
    return controls_.at(index);
}

const Control& Form::Find(int id) const { return const_cast<Form*>(this)->Find(id); }

// The lock is released while the observer runs, so a caller takes any value it returns before
// calling this, as AddString does with the new item's index.
void Form::Changed(std::unique_lock<std::mutex>& lock, size_t index) {
    ++revisions_[index];
    TellObserver(lock, [index](FormObserver& o) { o.ControlChanged(index); });
}

// The sink is copied under the lock and called without it. A sink that calls back into the form
// would otherwise block on the non-recursive mutex.
void Form::Notify(int id, Notification what) {
    Sink sink;
    {
        std::unique_lock lock(mutex_);
        sink = sink_;
    }
    if (sink) sink(id, what);
}

std::u16string Form::GetWindowText(int id) const {
    std::unique_lock lock(mutex_);
    return Find(id).text;
}

void Form::SetWindowText(int id, std::u16string text) {
    bool edit;
    {
        std::unique_lock lock(mutex_);
        Control& c = Find(id);
        edit = c.kind == ControlKind::Edit || c.kind == ControlKind::EditCentred;
        // An edit always takes the text and later sends EnChange, even when it is unchanged; other
        // kinds stop here when it is the same.
        if (!edit && c.text == text) return;
        c.text = std::move(text);
        const int length = static_cast<int>(c.text.size());
        // The caret is clamped to the new length: a selStart of 10 with a 4-unit text becomes 4.
        c.selStart = std::min(c.selStart, length);
        c.selEnd = std::min(c.selEnd, length);
        Changed(lock, IndexOf(id));
    }
    if (edit) Notify(id, Notification::EnChange);
}

int Form::GetCurSel(int id) const {
    std::unique_lock lock(mutex_);
    return Find(id).selection;
}

void Form::SetCurSel(int id, int index) {
    std::unique_lock lock(mutex_);
    Control& c = Find(id);
    // With 3 items, index 3 or -5 gives CB_ERR; the control counts as changed either way.
    c.selection = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : CB_ERR;
    Changed(lock, IndexOf(id));
}

void Form::ResetContent(int id) {
    std::unique_lock lock(mutex_);
    Control& c = Find(id);
    c.items.clear();
    c.selection = CB_ERR;
    Changed(lock, IndexOf(id));
}

int Form::AddString(int id, std::u16string text) {
    std::unique_lock lock(mutex_);
    Control& c = Find(id);
    c.items.push_back(std::move(text));
    const int added = static_cast<int>(c.items.size()) - 1;
    Changed(lock, IndexOf(id));
    return added;
}

int Form::GetCount(int id) const {
    std::unique_lock lock(mutex_);
    return static_cast<int>(Find(id).items.size());
}

std::u16string Form::GetLBText(int id, int index) const {
    std::unique_lock lock(mutex_);
    const Control& c = Find(id);
    if (index < 0 || index >= static_cast<int>(c.items.size())) return {};
    return c.items[static_cast<size_t>(index)];
}

int Form::FindString(int id, int start, const std::u16string& prefix) const {
    std::unique_lock lock(mutex_);
    const Control& c = Find(id);
    const int count = static_cast<int>(c.items.size());
    if (count == 0) return CB_ERR;
    // The search begins after start and wraps: with 4 items and start 2 it tries 3, 0, 1, 2. A
    // start of -1 or past the end tries 0 first. An empty prefix matches the first item tried.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        if (StartsWithIgnoringCase(c.items[static_cast<size_t>(i)], prefix)) return i;
    }
    return CB_ERR;
}

int Form::GetCheck(int id) const {
    std::unique_lock lock(mutex_);
    return Find(id).check;
}

void Form::SetCheck(int id, int check) {
    std::unique_lock lock(mutex_);
    // Any nonzero value is stored as 1.
    Find(id).check = check ? 1 : 0;
    Changed(lock, IndexOf(id));
}

bool Form::IsWindowEnabled(int id) const {
    std::unique_lock lock(mutex_);
    return Find(id).enabled;
}

void Form::EnableWindow(int id, bool enable) {
    std::unique_lock lock(mutex_);
    Find(id).enabled = enable;
    Changed(lock, IndexOf(id));
}

void Form::SetDateTimeFormat(int id, std::u16string format) {
    std::unique_lock lock(mutex_);
    Find(id).dateTimeFormat = std::move(format);
    Changed(lock, IndexOf(id));
}

void Form::SetFocus(int id) {
    std::unique_lock lock(mutex_);
    const size_t index = IndexOf(id);
    // An unknown id is ignored, not asserted, and the focus stays as it was.
    if (index >= controls_.size()) return;
    focus_ = id;
    TellObserver(lock, [index](FormObserver& o) { o.FocusChanged(index); });
}

int Form::GetFocus() const {
    std::unique_lock lock(mutex_);
    return focus_;
}

void Form::SetSel(int id, int start, int end) {
    std::unique_lock lock(mutex_);
    Control& c = Find(id);
    const int length = static_cast<int>(c.text.size());
    // Each end is clamped on its own, so start may exceed end; with length 5, (-1, 9) becomes (0,
    // 5).
    c.selStart = std::clamp(start, 0, length);
    c.selEnd = std::clamp(end, 0, length);
    Changed(lock, IndexOf(id));
}

void Form::InvalidateControl(int id) {
    std::unique_lock lock(mutex_);
    const size_t index = IndexOf(id);
    if (index >= controls_.size()) return;
    // Invalidations are counted apart from revisions: a repaint request does not advance Revision.
    ++invalidations_[index];
    TellObserver(lock, [index](FormObserver& o) { o.Invalidated(index); });
}

int Form::InvalidationCount(int id) const {
    std::unique_lock lock(mutex_);
    const size_t index = IndexOf(id);
    return index < controls_.size() ? invalidations_[index] : 0;
}

uint64_t Form::Revision(int id) const {
    std::unique_lock lock(mutex_);
    const size_t index = IndexOf(id);
    return index < controls_.size() ? revisions_[index] : 0;
}

void Form::UserTypes(int id, std::u16string text) {
    {
        std::unique_lock lock(mutex_);
        Control& c = Find(id);
        if (!c.enabled) return;
        // A person's typing leaves the caret at the end of what was typed.
        c.selStart = c.selEnd = static_cast<int>(text.size());
    }
    // SetWindowText takes the lock again and clamps the caret to the new length, which is the same
    // as the caret set above, so the caret stays at the end.
    SetWindowText(id, std::move(text));
}

void Form::UserPicks(int id, int index) {
    {
        std::unique_lock lock(mutex_);
        Control& c = Find(id);
        // A disabled control or an out-of-range index changes nothing and sends nothing. Picking
        // the item already selected still sends CbnSelchange.
        if (!c.enabled || index < 0 || index >= static_cast<int>(c.items.size())) return;
        c.selection = index;
        Changed(lock, IndexOf(id));
    }
    Notify(id, Notification::CbnSelchange);
}

void Form::UserClicks(int id) {
    {
        std::unique_lock lock(mutex_);
        Control& c = Find(id);
        if (!c.enabled) return;
        // Only a check box toggles its tick, but every enabled control sends BnClicked, not only
        // buttons.
        if (c.kind == ControlKind::CheckBox) {
            c.check = c.check ? 0 : 1;
            Changed(lock, IndexOf(id));
        }
    }
    Notify(id, Notification::BnClicked);
}
