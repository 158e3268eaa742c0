#pragma once

#include <QLabel>

// A label (text or picture) that reports a left-button click, as the link
// labels and banners of both programs need.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
