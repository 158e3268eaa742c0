#pragma once

#include "PdfPageView.h"

#include <QList>

// The places links were followed from, to go back to (Alt+Left), and those
// gone back from, to go forward to again (Alt+Right); the oldest are let go
// past a hundred.
class LinkHistory
{
public:
    using Place = PdfPageView::Place;

    // A link is followed from `from`: forward is forgotten.
    void followed(const Place &from);
    // The place to go back to from `now` (which forward keeps); false when none.
    bool back(const Place &now, Place &to);
    bool forward(const Place &now, Place &to);
    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    void clear();

    static constexpr qsizetype length = 100;

private:
    QList<Place> m_back; // the last last
    QList<Place> m_forward;
};
