#pragma once

#include "SalesPage.h"

class QWidget;

namespace pagewright {

struct PageRequest {
    OrderKind kind;
    QString order;
    QString email;
    QString folder;
    QString pageName;
};

// "Generate Page" of both page windows: checks the fields, writes the page
// and tells the user how it went, with owner as the message boxes' parent.
// Returns true when the page was written.
bool generatePage(QWidget *owner, const PageRequest &request);

} // namespace pagewright
