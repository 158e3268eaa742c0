#include "windows/PageWindow.h"

#include "ResaleTerms.h"
#include "page/SiteFiles.h"
#include "windows/FolderChooser.h"
#include "windows/OneLineField.h"
#include "windows/PageMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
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
    for (QLineEdit *field : {fields.email, fields.folder, fields.pageName, fields.price, fields.download})
        makeOneLineField(field);
    // The default folder is made here, so the folder chooser can open it.
    const QString folder = defaultFolder();
    QDir().mkpath(folder);
    // The package's list price, as the reseller would type it.
    const QString listPrice = priceText(corvane::resale::listPriceCents).mid(corvane::resale::currencySymbol.size());
    // What the last page was written with; a remembered folder that is gone
    // gives way to the default.
    const std::unique_ptr<QSettings> remembered = settings();
    const QString lastFolder = remembered->value(QStringLiteral("Folder")).toString();
    m_startFolder = !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : QDir::toNativeSeparators(folder);
    m_startEmail = remembered->value(QStringLiteral("Email")).toString();
    m_startPrice = remembered->value(QStringLiteral("Price"), listPrice).toString();
    m_startDownload = remembered->value(QStringLiteral("Download")).toString();
    fields.folder->setText(m_startFolder);
    fields.email->setText(m_startEmail);
    fields.price->setText(m_startPrice);
    fields.download->setText(m_startDownload);

    connect(fields.chooseFolder, &QPushButton::clicked, this, [this] { folderChooser()->exec(); });
    connect(fields.cancel, &QPushButton::clicked, this, &QWidget::close);
}

std::unique_ptr<QSettings> PageWindow::settings()
{
    auto s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvane"),
                                         QStringLiteral("Pagewright"));
    s->beginGroup(QStringLiteral("Page"));
    return s;
}

void PageWindow::generate(OrderKind kind, const QString &order)
{
    PageRequest request{kind, order, m_fields.email->text(), m_fields.folder->text(), m_fields.pageName->text(),
                        m_fields.price->text()};
    request.guaranteeDays = m_fields.guarantee->value();
    request.download = m_fields.download->text();
    if (generatePage(this, request)) {
        const std::unique_ptr<QSettings> remembered = settings();
        remembered->setValue(QStringLiteral("Email"), request.email);
        remembered->setValue(QStringLiteral("Folder"), request.folder);
        remembered->setValue(QStringLiteral("Price"), request.price);
        remembered->setValue(QStringLiteral("Download"), request.download);
        m_startEmail = request.email, m_startFolder = request.folder, m_startPrice = request.price,
        m_startDownload = request.download;
        return;
    }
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

void PageWindow::keyPressEvent(QKeyEvent *event)
{
    const bool typed = !orderText().isEmpty() || m_fields.email->text() != m_startEmail
        || m_fields.folder->text() != m_startFolder || m_fields.price->text() != m_startPrice
        || m_fields.download->text() != m_startDownload || m_fields.pageName->text() != QLatin1String("index")
        || m_fields.guarantee->value() != 0;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && typed) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Close the window?"),
                        QStringLiteral("The values you typed are dropped when the window closes. Close it?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        box.setTextFormat(Qt::PlainText);
        if (box.exec() != QMessageBox::Yes) {
            event->accept();
            return;
        }
    }
    FixedDialog::keyPressEvent(event);
}

} // namespace pagewright
