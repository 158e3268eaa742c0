#pragma once

#include <QDialog>

class QLabel;

namespace corvane {

class OnScreen;

// The small windows of both programs: the client size they were designed
// with, the form font, a title bar with a close box and no maximise box,
// centred once when first shown. Esc closes only a window with a cancel
// button.
class FixedDialog : public QDialog
{
    Q_OBJECT
public:
    enum Option {
        NoOption = 0,
        ToolWindow = 1,   // out of the task bar and above its opener
        MinimiseBox = 2,  // only a program's main window has one
        EscapeCloses = 4, // the window has a cancel button
        OverOpener = 8,   // centred over the opener's window, not the screen
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit FixedDialog(QWidget *opener, Options options = NoOption);

protected:
    // Call after setupUi: fixes the client size the form was designed with.
    void finishForm();
    // Makes a word-wrapping label as tall as its text needs; what lies below it
    // moves down and the frames around it and the window grow by as much.
    void growToFit(QLabel *label);
    // On a screen too small for the window, `control` (a text box) gives up
    // the height and width missing; the window always stays on the screen.
    void giveWayOnSmallScreens(QWidget *control);
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Options m_options;
    bool m_placed = false;
    OnScreen *m_onScreen;
};

} // namespace corvane

Q_DECLARE_OPERATORS_FOR_FLAGS(corvane::FixedDialog::Options)
