#pragma once

#include "FixedDialog.h"
#include "page/SalesPage.h"

#include <initializer_list>
#include <memory>

class FolderChooser;
class QLineEdit;
class QPushButton;

namespace pagewright {

// What the two page windows share: the fields that take one line, the folder
// field at the default folder, the price at the package's list price, the
// small "..." of "Save to" that opens the folder chooser, Cancel, and
// "Generate Page" with the fields.
class PageWindow : public corvane::FixedDialog
{
    Q_OBJECT
public:
    // The "Save to..." window of this page window, at its folder field.
    std::unique_ptr<FolderChooser> folderChooser();

protected:
    struct Fields {
        QLineEdit *email;
        QLineEdit *folder;
        QLineEdit *pageName;
        QLineEdit *price;
        QPushButton *chooseFolder;
        QPushButton *cancel;
    };

    // chooserName: the object name of this window's folder chooser.
    PageWindow(QWidget *parent, const QString &chooserName);

    // Call after setupUi, with the fields that take one line besides these.
    void setUpPage(const Fields &fields, std::initializer_list<QLineEdit *> oneLineFields);
    // Writes the page of this order with the fields' values, reporting in message boxes.
    void generate(pagewright::OrderKind kind, const QString &order);

private:
    Fields m_fields = {};
    QString m_chooserName;
};

} // namespace pagewright
