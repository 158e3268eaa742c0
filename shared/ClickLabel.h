#pragma once

#include <QLabel>

// A label (text or picture) that acts as a link, as the link labels and
// banners of both programs do: a left-button click, or Enter or Space while
// it has the keyboard focus, reports `clicked`. It takes the focus by Tab
// only (a mouse click leaves the focus where it was), draws a focus frame,
// and tells screen readers it is a link that can be pressed.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Does what a click does.
    void activate();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
