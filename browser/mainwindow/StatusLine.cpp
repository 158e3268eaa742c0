#include "StatusLine.h"

#include "MainWindowLogic.h"
#include "Twips.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTime>
#include <QTimer>

#include <algorithm>

using corvane::twipsToPixels;

namespace {

const QString copyrightLine = QStringLiteral("Copyright \u00A9 2004-2026 Corvane. All rights reserved.");

} // namespace

StatusLine::StatusLine(QWidget *parent)
    : QStatusBar(parent)
{
    setFixedHeight(twipsToPixels(315));
    Panel1 = new QLabel(copyrightLine, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setTextFormat(Qt::PlainText);
    Panel1->setMinimumWidth(twipsToPixels(6000));
    // Its text never asks for more room than the bar has.
    Panel1->setSizePolicy(QSizePolicy::Ignored, Panel1->sizePolicy().verticalPolicy());
    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setTextFormat(Qt::PlainText);
    Panel2->setFixedWidth(twipsToPixels(1220));
    addWidget(Panel1, 1);
    addPermanentWidget(Panel2);

    // The clock wakes when the minute it shows changes (a changed system
    // clock shows within the minute), rather than polling ten times a
    // second: every wake-up of a web-engine program's main thread costs about
    // half a millisecond of CPU.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &StatusLine::Timer1_Timer);
    connect(this, &QStatusBar::messageChanged, this, &StatusLine::updateToolTip);
}

void StatusLine::Timer1_Timer()
{
    const QTime now = QTime::currentTime();
    Panel2->setText(MainWindowLogic::clockText(now));
    Timer1->start(60000 - (now.second() * 1000 + now.msec()));
}

void StatusLine::showOrClear(const QString &text, int timeout)
{
    if (text.isEmpty())
        clearMessage();
    else
        showMessage(text, timeout);
}

QRect StatusLine::messageRect() const
{
    // QStatusBar's own room for a message: from its left margin to the
    // panels that stay while it shows (the others are hidden then).
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int left = 6;
    int right = width() - 12;
    for (const QWidget *panel : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!panel->isVisible() || panel->isWindow())
            continue;
        if (rtl)
            left = std::max(left, panel->geometry().right() + 3);
        else
            right = std::min(right, panel->x() - 2);
    }
    return {left, 0, std::max(0, right - left), height()};
}

QString StatusLine::oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString StatusLine::shownMessage() const
{
    return fontMetrics().elidedText(oneLine(currentMessage()), Qt::ElideRight, messageRect().width());
}

void StatusLine::updateToolTip()
{
    const QString message = currentMessage();
    setToolTip(shownMessage() == oneLine(message) ? QString() : message);
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    updateToolTip();
}

void StatusLine::paintEvent(QPaintEvent *event)
{
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    // As QStatusBar paints a message, but cut to its room with an ellipsis.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    for (QWidget *panel : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!panel->isVisible() || panel->isWindow())
            continue;
        QStyleOption frame;
        frame.rect = panel->geometry().adjusted(-2, -1, 2, 1);
        frame.palette = palette();
        frame.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, panel);
    }
    painter.setPen(palette().windowText().color());
    painter.drawText(messageRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shownMessage());
}
