#include "windows/PageWindow.h"

#include "ResaleTerms.h"
#include "page/SiteFiles.h"
#include "windows/FolderChooser.h"
#include "windows/OneLineField.h"
#include "windows/PageMessages.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace pagewright {

PageWindow::PageWindow(QWidget *parent, const QString &chooserName)
    : FixedDialog(parent, EscapeCloses), m_chooserName(chooserName)
{
}

std::unique_ptr<FolderChooser> PageWindow::folderChooser()
{
    return std::make_unique<FolderChooser>(this, m_fields.folder, m_chooserName);
}

void PageWindow::setUpPage(const Fields &fields, std::initializer_list<QLineEdit *> oneLineFields)
{
    m_fields = fields;
    QFont ellipsis = fields.chooseFolder->font();
    ellipsis.setPointSizeF(9.75);
    fields.chooseFolder->setFont(ellipsis);
    finishForm();

    for (QLineEdit *field : oneLineFields)
        makeOneLineField(field);
    for (QLineEdit *field : {fields.email, fields.folder, fields.pageName, fields.price})
        makeOneLineField(field);
    // The default folder is made here, so the folder chooser can open it.
    const QString folder = defaultFolder();
    QDir().mkpath(folder);
    fields.folder->setText(QDir::toNativeSeparators(folder));
    // The package's list price, as the reseller would type it.
    fields.price->setText(priceText(corvane::resale::listPriceCents).mid(corvane::resale::currencySymbol.size()));

    connect(fields.chooseFolder, &QPushButton::clicked, this, [this] { folderChooser()->exec(); });
    connect(fields.cancel, &QPushButton::clicked, this, &QWidget::close);
}

void PageWindow::generate(OrderKind kind, const QString &order)
{
    if (generatePage(this, {kind, order, m_fields.email->text(), m_fields.folder->text(), m_fields.pageName->text(),
                            m_fields.price->text()}))
        return;
    // After "Please complete all fields!" the first empty field takes the focus.
    QWidget *empty = nullptr;
    if (withoutLineBreaks(order).isEmpty())
        empty = findChild<QWidget *>(QStringLiteral("Text8"));
    else if (withoutLineBreaks(m_fields.email->text()).isEmpty())
        empty = m_fields.email;
    else if (withoutLineBreaks(m_fields.pageName->text()).isEmpty())
        empty = m_fields.pageName;
    if (empty)
        empty->setFocus(Qt::OtherFocusReason);
}

} // namespace pagewright
