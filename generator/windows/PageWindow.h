#pragma once

#include "FixedDialog.h"
#include "page/SalesPage.h"

#include <initializer_list>
#include <memory>

class FolderChooser;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;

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
        QSpinBox *guarantee;
        QLineEdit *download;
    };

    // chooserName: the object name of this window's folder chooser.
    PageWindow(QWidget *parent, const QString &chooserName);

    // Call after setupUi, with the fields that take one line besides these.
    void setUpPage(const Fields &fields, std::initializer_list<QLineEdit *> oneLineFields);
    // Writes the page of this order with the fields' values, reporting in
    // message boxes; a page written, the e-mail address, folder, price and
    // download link are remembered for the next window.
    void generate(pagewright::OrderKind kind, const QString &order);
    // The order field's text, for the question before typed values are dropped.
    virtual QString orderText() const = 0;
    // Escape in a window with typed values asks before it drops them.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The values a new window starts with, as the user's settings hold them.
    static std::unique_ptr<QSettings> settings();

    Fields m_fields = {};
    QString m_startEmail, m_startPrice, m_startDownload, m_startFolder;
    QString m_chooserName;
};

} // namespace pagewright
