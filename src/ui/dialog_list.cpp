/*
 * Gives every DialogList its own accessible interface, made by a factory that Qt asks for each
 * accessible object. The list reports its current item as its value, leaving its name to
 * QAccessibleWidget so that a tied label can supply it. Its open view is its one child, and the
 * show-menu action opens or closes that view.
 */
#include "ui/dialog_list.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace {

// What Qt's interface for a non-editable list offers, with the name of a
// field: the list's role, its current item as value, the open list as child,
// and opening it as an action.
class DialogListAccessible : public QAccessibleWidget {
public:
    explicit DialogListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return List()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // expanded follows whether the popup view is shown, so a reader hears the list open and
        // close.
        s.expanded = List()->view()->isVisible();
        return s;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == List()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return QStringList{showMenuAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        // Other actions go to the base class; the show-menu action toggles the popup either way.
        if (action != showMenuAction()) return QAccessibleWidget::doAction(action);
        if (List()->view()->isVisible()) {
            List()->hidePopup();
        } else {
            List()->showPopup();
        }
    }

private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* DialogListInterface(const QString& className, QObject* object) {
    // The factory returns null for any class name but DialogList's, leaving every other object to
    // Qt's other factories.
    if (className != QLatin1String("DialogList")) return nullptr;
    return new DialogListAccessible(static_cast<DialogList*>(object));
}

}  // namespace

DialogList::DialogList(QWidget* parent) : QComboBox(parent) {
    // The factory is installed once, by the first list made, before any interface can be asked for
    // it.
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(&DialogListInterface), true);
}
