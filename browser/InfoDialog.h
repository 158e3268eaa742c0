#pragma once

#include <QDialog>

class QLabel;

// The look the package browser's small windows share: fixed tool-window
// border with a close box, no minimise or maximise box, not in the task bar,
// Verdana 8.25 pt (or the system's sans font), fixed client size.
class InfoDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Place {
        ScreenCentre, // centred on the screen
        OverOpener,   // centred over the window that opened it
    };

    explicit InfoDialog(QWidget *opener, Place place = Place::ScreenCentre);

    // Whether Esc closes the window (only windows with a cancel button).
    bool escapeCloses = false;

protected:
    // Call after setupUi: fixes the client size the form was designed with.
    void finishForm();
    // Makes a word-wrapping label as tall as its text needs; what lies below it
    // moves down and the frames around it and the window grow by as much.
    void growToFit(QLabel *label);
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Place m_place;
    bool m_placed = false;
};
