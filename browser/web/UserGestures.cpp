#include "UserGestures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QWebEngineView>
#include <QWidget>

namespace {

constexpr const char *lastInputProperty = "packview_lastUserInput";

// Notes, on the web view, when the user presses a key or a mouse button in it
// or in the widget that draws its page.
class InputWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            for (QObject *at = watched; at; at = at->parent()) {
                if (auto *view = qobject_cast<QWebEngineView *>(at)) {
                    view->setProperty(lastInputProperty, QDeadlineTimer::current().deadline());
                    break;
                }
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

namespace UserGestures {

void watch()
{
    static InputWatcher *watcher = nullptr;
    if (watcher || !QCoreApplication::instance())
        return;
    watcher = new InputWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher);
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
