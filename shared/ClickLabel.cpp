/*
 * Makes a QLabel behave as a link. Mouse, keyboard and the screen reader's press action all end in
 * activate(), which emits clicked(), so each way in has the same effect. Both constructors go
 * through setUp, which also registers the factory that Qt asks for the label's accessible object.
 * Painting leaves the label's look to QLabel and adds the focus mark on top.
 */
#include "ClickLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// What a screen reader sees: a link named by its accessible name or, failing
// that, its text, with a "press" action.
class ClickLabelAccessible : public QAccessibleWidget
{
public:
    explicit ClickLabelAccessible(ClickLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    // Tests the enabled state again, as the label may have been disabled since its actions were
    // listed.
    void doAction(const QString &action) override
    {
        if (action == pressAction() && widget()->isEnabled())
            label()->activate();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a ClickLabel.
    ClickLabel *label() const { return static_cast<ClickLabel *>(widget()); }
};

// Qt asks with the object's class name and then those of its base classes, so a subclass gets this
// object too. Null lets Qt go on looking.
QAccessibleInterface *clickLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ClickLabel"))
        if (auto *label = qobject_cast<ClickLabel *>(object))
            return new ClickLabelAccessible(label);
    return nullptr;
}

void setUp(ClickLabel *label)
{
    // A static's initialiser runs once, so the factory is installed with the first label and not
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(clickLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    label->setFocusPolicy(Qt::TabFocus);
}

} // namespace

ClickLabel::ClickLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    setUp(this);
}

ClickLabel::ClickLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
    setUp(this);
}

void ClickLabel::activate()
{
    emit clicked();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The label that got the press also gets the release, even outside its area; dragging off
    // before letting go therefore cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void ClickLabel::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad carries the keypad modifier, so that one is ignored; Ctrl+Enter and
    // the like go to QLabel.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (plain) {
            event->accept();
            activate();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    if (!pixmap().isNull()) {
        // Over a picture the style's dotted frame can vanish: a solid ring in
        // the highlight colour with a white ring inside shows on any picture.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // A pen is centred on its line: 2 wide at inset 1 it covers 0 to 2, and the white one at
        // inset 2.5 covers 2 to 3, so the rings touch without overlapping.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
        return;
    }
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
