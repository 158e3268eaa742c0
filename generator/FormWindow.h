#pragma once

#include <QDialog>

// The look every window of the program shares: fixed single border, no
// maximise box, Verdana 8.25 pt (or the system's sans font), centred on the
// screen. A window without a cancel button ignores Esc.
class FormWindow : public QDialog
{
    Q_OBJECT
public:
    enum Option {
        NoOption = 0,
        MinimiseBox = 1,   // only the program's main window has one
        EscCancels = 2,    // the window has a cancel button
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit FormWindow(QWidget *parent, Options options = NoOption);

protected:
    // Call after setupUi: fixes the client size the form was designed with
    // and centres the window on its screen.
    void finishForm();
    void keyPressEvent(QKeyEvent *event) override;

private:
    Options m_options;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FormWindow::Options)
