#pragma once

#include "FixedDialog.h"
#include "page/SalesPage.h"

#include <initializer_list>

class QLineEdit;
class QPushButton;

namespace pagewright {

// What the two page windows share: the fields that take one line, the folder
// field at the default folder, the price at the package's list price, the
// small "..." of "Save to", Cancel, and "Generate Page" with the fields.
class PageWindow : public corvane::FixedDialog
{
    Q_OBJECT
protected:
    struct Fields {
        QLineEdit *email;
        QLineEdit *folder;
        QLineEdit *pageName;
        QLineEdit *price;
        QPushButton *chooseFolder;
        QPushButton *cancel;
    };

    explicit PageWindow(QWidget *parent);

    // Call after setupUi, with the fields that take one line besides these.
    void setUpPage(const Fields &fields, std::initializer_list<QLineEdit *> oneLineFields);
    // Writes the page of this order with the fields' values, reporting in message boxes.
    void generate(pagewright::OrderKind kind, const QString &order);

private:
    Fields m_fields = {};
};

} // namespace pagewright
