#include "PageStoppedPanel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

PageStoppedPanel::PageStoppedPanel(QWebEngineView *view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("pageStopped"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    lblStopped = new QLabel(this);
    lblStopped->setObjectName(QStringLiteral("lblStopped"));
    lblStopped->setTextFormat(Qt::PlainText);
    lblStopped->setWordWrap(true);
    lblStopped->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblStopped);
    cmdReload = new QPushButton(tr("&Reload"), this);
    cmdReload->setObjectName(QStringLiteral("cmdReload"));
    cmdReload->setAccessibleName(tr("Reload the page"));
    layout->addWidget(cmdReload, 0, Qt::AlignHCenter);
    layout->addStretch();
    hide();
    view->installEventFilter(this);
    connect(cmdReload, &QPushButton::clicked, view, &QWebEngineView::reload);
    connect(view, &QWebEngineView::renderProcessTerminated, this, &PageStoppedPanel::stopped);
    connect(view, &QWebEngineView::loadStarted, this, &QWidget::hide);
}

QString PageStoppedPanel::textFor(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        return tr("The page stopped: its process ended unexpectedly (exit code %1).").arg(exitCode);
    case QWebEnginePage::CrashedTerminationStatus:
        return tr("The page stopped: its process crashed, or it ran out of memory.");
    case QWebEnginePage::KilledTerminationStatus:
        return tr("The page stopped: its process was ended, perhaps because the system ran out of memory.");
    }
    return tr("The page stopped.");
}

void PageStoppedPanel::stopped(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    if (status == QWebEnginePage::NormalTerminationStatus)
        return; // the view is closing
    lblStopped->setText(textFor(status, exitCode) + QLatin1Char('\n') + tr("Reload tries to show it again."));
    setGeometry(m_view->rect());
    show();
    raise();
    cmdReload->setFocus();
}

bool PageStoppedPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        setGeometry(m_view->rect());
    return QWidget::eventFilter(watched, event);
}
