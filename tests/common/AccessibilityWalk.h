#pragma once

// The windows of a program as a screen reader sees them. `WindowExplorer`
// starts at a program's first window and presses, through the accessibility
// interface, everything in it that can be pressed: menu items, buttons,
// toolbar buttons, links, tabs. Every window that comes up (modal, top-level
// or pop-up menu) is handed to `onWindow` once, explored the same way, and
// closed. So a window that a later change makes reachable is walked without
// new test code. `controlFaults` lists the controls a person operates that
// have no name that says what they do, or that the keyboard cannot reach.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace a11y {

inline QString roleName(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// Controls a person operates, by what they tell a screen reader they are, and
// the program's link labels whatever they say.
inline bool isInteractive(QAccessibleInterface *node)
{
    switch (node->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropGrid:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::HotkeyField:
        return true;
    default:
        return node->object() && node->object()->inherits("ClickLabel");
    }
}

// Why the node's name tells a person nothing; empty when it does.
inline QString nameFault(QAccessibleInterface *node)
{
    QString name = node->text(QAccessible::Name).trimmed();
    if (node->role() == QAccessible::ComboBox) {
        // On Linux Qt names a combo box by its current item; only its own
        // name or a label's says what it is for.
        const auto *widget = qobject_cast<QWidget *>(node->object());
        const auto labels = node->relations(QAccessible::Labelled);
        name = widget && !widget->accessibleName().isEmpty() ? widget->accessibleName()
               : labels.isEmpty()                              ? QString()
                                                               : labels.first().first->text(QAccessible::Name);
    }
    if (name.isEmpty())
        return QStringLiteral("no accessible name");
    static const QRegularExpression word(QStringLiteral("\\p{L}"));
    if (!name.contains(word))
        return QStringLiteral("name without a word: \"%1\"").arg(name);
    if (node->object() && name == node->object()->objectName())
        return QStringLiteral("named by its code name");
    return {};
}

// Why the keyboard cannot reach the node; empty when it can. Menu items are
// reached through their menus; toolbar buttons through their menu twins.
// Controls that are hidden, disabled or outside the window's area are not for
// a person to operate.
inline QString keyboardFault(QAccessibleInterface *node, const QRect &windowArea)
{
    const QAccessible::State state = node->state();
    if (state.invisible || state.offscreen || state.disabled || state.focusable
        || !windowArea.intersects(node->rect()))
        return {};
    switch (node->role()) {
    case QAccessible::MenuItem:
    case QAccessible::PageTab: // the tab bar takes the focus; arrows move between tabs
        return {};
    default:
        break;
    }
    if (const auto *button = qobject_cast<QToolButton *>(node->object()))
        if (qobject_cast<QToolBar *>(button->parentWidget()))
            return {};
    return QStringLiteral("not reachable with Tab");
}

struct Node {
    QAccessibleInterface *iface;
    QString path; // from the window: object names, or role and index
    bool partOfComboBox; // its drop-down list: the combo box's name covers it
};

inline void collect(QAccessibleInterface *node, const QString &path, QList<Node> &out,
                    QSet<QAccessibleInterface *> &seen, bool partOfComboBox = false)
{
    if (!node || !node->isValid() || seen.contains(node))
        return;
    seen.insert(node);
    out << Node{node, path, partOfComboBox};
    partOfComboBox = partOfComboBox || node->role() == QAccessible::ComboBox;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child)
            continue;
        const QObject *object = child->object();
        const QString step = object && !object->objectName().isEmpty()
                                 ? object->objectName()
                                 : QStringLiteral("%1#%2").arg(roleName(child->role())).arg(i);
        collect(child, path + QLatin1Char('/') + step, out, seen, partOfComboBox);
    }
}

// Every node of the window's accessibility tree, the window first.
inline QList<Node> nodes(QWidget *window)
{
    QList<Node> out;
    QSet<QAccessibleInterface *> seen;
    collect(QAccessible::queryAccessibleInterface(window), window->objectName(), out, seen);
    return out;
}

// One line per control of the window that lacks a name, or that the keyboard
// cannot reach.
inline QStringList controlFaults(QWidget *window)
{
    QStringList faults;
    const QList<Node> all = nodes(window);
    const QRect windowArea = all.isEmpty() ? QRect() : all.first().iface->rect();
    for (const Node &node : all) {
        if (node.partOfComboBox || !isInteractive(node.iface))
            continue;
        for (const QString &fault : {nameFault(node.iface), keyboardFault(node.iface, windowArea)})
            if (!fault.isEmpty())
                faults << QStringLiteral("%1 (%2): %3").arg(node.path, roleName(node.iface->role()), fault);
    }
    return faults;
}

// Which kind of window this is: windows of one kind are walked once.
inline QString windowKey(const QWidget *window)
{
    return QStringLiteral("%1 \"%2\" %3")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(), window->objectName());
}

class WindowExplorer
{
public:
    // Called once for each kind of window reached, while it is shown.
    std::function<void(QWidget *window)> onWindow;
    // Object names of commands never pressed (they end the program).
    QStringList neverPress;
    // Windows reached, by windowKey, in the order first seen.
    QStringList reached;

    // Presses what `window` offers and explores the windows that opens.
    // Returns false when the window closed before everything in it was pressed;
    // opening it again and calling explore again goes on where it stopped.
    bool explore(QWidget *window, int depth = 0)
    {
        const QString key = windowKey(window);
        if (!reached.contains(key)) {
            reached << key;
            if (onWindow)
                onWindow(window);
        }
        if (depth >= maxDepth)
            return true;
        // A press can close the window for good (a window deleted on close).
        const QPointer<QWidget> guard = window;
        for (;;) {
            if (!guard || !guard->isVisible())
                return false;
            QAccessibleInterface *next = nullptr;
            for (const Node &node : nodes(window)) {
                if (!pressable(node.iface))
                    continue;
                const QString id = node.path + QLatin1Char(':') + node.iface->text(QAccessible::Name);
                if (m_pressed[key].contains(id))
                    continue;
                m_pressed[key].insert(id);
                next = node.iface;
                break;
            }
            if (!next)
                return true;
            press(next, window, depth);
        }
    }

private:
    static constexpr int maxDepth = 6;
    static constexpr int maxReopenings = 100;

    bool pressable(QAccessibleInterface *node) const
    {
        QAccessibleActionInterface *actions = node->actionInterface();
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        // A combo box's press only drops down its own list.
        if (node->state().disabled || node->role() == QAccessible::ComboBox)
            return false;
        QObject *object = node->object();
        if (const auto *button = qobject_cast<QToolButton *>(object); button && button->defaultAction())
            object = button->defaultAction();
        return !object || !neverPress.contains(object->objectName());
    }

    static QWidget *newWindow(const QList<QPointer<QWidget>> &before)
    {
        for (QWidget *candidate : QApplication::topLevelWidgets())
            if (candidate->isVisible() && !before.contains(candidate) && candidate->windowType() != Qt::ToolTip)
                return candidate;
        return nullptr;
    }

    // Presses `node` of `owner`; a window it opens is explored and closed,
    // and opened again by the same press until it is explored to the end.
    void press(QAccessibleInterface *node, QWidget *owner, int depth)
    {
        QList<QPointer<QWidget>> before;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                before << window;
        for (int opening = 0; opening < maxReopenings; ++opening) {
            bool caught = false;
            bool complete = true;
            QTimer poll; // a modal window runs its own loop inside doAction
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (QWidget *opened = newWindow(before)) {
                    poll.stop();
                    caught = true;
                    complete = visit(opened, depth + 1);
                }
            });
            poll.start();
            // A button's press is an animated click that completes a moment later.
            const QPointer<QAbstractButton> button = qobject_cast<QAbstractButton *>(node->object());
            node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            if (button && !QTest::qWaitFor([&] { return !button || !button->isDown(); }))
                qWarning("a pressed button stays down");
            poll.stop();
            if (!caught) {
                QCoreApplication::processEvents();
                if (QWidget *opened = newWindow(before)) {
                    caught = true;
                    complete = visit(opened, depth + 1);
                }
            }
            if (!caught || complete || !owner->isVisible())
                return;
        }
    }

    bool visit(QWidget *window, int depth)
    {
        QPointer<QWidget> guard = window;
        const bool complete = explore(window, depth);
        if (guard && guard->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
                dialog->reject();
            else
                guard->close();
        }
        return complete;
    }

    QHash<QString, QSet<QString>> m_pressed; // by window kind: the nodes pressed
};

} // namespace a11y
