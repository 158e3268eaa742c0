#include "UserGestures.h"

#include <QChildEvent>
#include <QDeadlineTimer>
#include <QEvent>
#include <QWebEngineView>
#include <QWidget>

namespace {

constexpr const char *lastInputProperty = "packview_lastUserInput";

// Notes, on its web view, when the user presses a key or a mouse button in
// the view or in an object inside it. It is installed on those only, so
// the object an event is for is never looked at: an event may reach a widget
// that is being destroyed with its view.
class InputWatcher : public QObject
{
public:
    static constexpr const char *name = "packview_inputWatcher";

    explicit InputWatcher(QWebEngineView *view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QLatin1String(name));
        view->installEventFilter(this);
        for (QObject *inside : view->findChildren<QObject *>())
            inside->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A new object in the view or in a widget of it (such as the
            // widget that draws the page, made when a page first shows).
            if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child != this)
                child->installEventFilter(this);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            m_view->setProperty(lastInputProperty, QDeadlineTimer::current().deadline());
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWebEngineView *m_view; // the parent: alive as long as this
};

} // namespace

namespace UserGestures {

void watch(QWebEngineView *view)
{
    if (view && !view->findChild<QObject *>(QLatin1String(InputWatcher::name), Qt::FindDirectChildrenOnly))
        new InputWatcher(view);
}

bool recent(const QWebEnginePage *page)
{
    const QWebEngineView *view = page ? QWebEngineView::forPage(page) : nullptr;
    if (!view)
        return false;
    const QVariant last = view->property(lastInputProperty);
    return last.isValid() && QDeadlineTimer::current().deadline() - last.toLongLong() <= lifetimeMs;
}

} // namespace UserGestures
