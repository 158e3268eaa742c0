#pragma once

// Drives the modal windows and message boxes that a click opens: a watcher
// polls for the next modal window that was not open before, hands it to a
// callback (which must close it) and stops, or with `every` goes on to the
// next one. Stops when it goes out of scope.

#include <QApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<void(QWidget *)> onModal, bool every = false)
        : m_before(QApplication::activeModalWidget()), m_onModal(std::move(onModal))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, every] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_before || !modal->isVisible())
                return;
            if (!every)
                m_timer.stop();
            m_seen = true;
            m_onModal(modal);
        });
        m_timer.start();
    }

    bool seen() const { return m_seen; }

private:
    QPointer<QWidget> m_before;
    std::function<void(QWidget *)> m_onModal;
    QTimer m_timer;
    bool m_seen = false;
};

// What a message box showed. While the box is up, whileShown runs (to look at
// the state the program is in at that moment); then the box is answered:
// a question with `answer` (No unless told), any other box with OK.
struct ShownMessage {
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat shownAs = Qt::AutoText; // how the box's label reads its text
    QString otherWindow; // objectName of a modal window that was no message box
};

class MessageCatcher
{
public:
    explicit MessageCatcher(std::function<void()> whileShown = {},
                            QMessageBox::StandardButton answer = QMessageBox::No)
        : m_watcher([this, whileShown, answer](QWidget *modal) {
              auto *box = qobject_cast<QMessageBox *>(modal);
              if (!box) {
                  message.otherWindow = modal->objectName();
                  modal->close();
                  return;
              }
              message.shown = true;
              message.title = box->windowTitle();
              // Without the zero-width spaces that let a long name wrap.
              message.text = box->text().remove(QChar(0x200B));
              message.icon = box->icon();
              if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                  message.shownAs = label->textFormat();
              if (whileShown)
                  whileShown();
              messages << message;
              if (QAbstractButton *button = box->button(answer); button && box->button(QMessageBox::Yes))
                  button->click();
              else
                  box->accept();
          }, true)
    {
    }

    ShownMessage message;      // the last message shown
    QList<ShownMessage> messages; // every message, in order

private:
    ModalWatcher m_watcher;
};
