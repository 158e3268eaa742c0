#include "PageDialogs.h"

#include "SafeNames.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString originKey(const QUrl &origin)
{
    return origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

// Who is speaking, as the page's address row would name it.
QString speaker(const QUrl &origin)
{
    if (!origin.host().isEmpty())
        return SafeNames::escapedAddress(origin.host(QUrl::FullyDecoded));
    if (origin.scheme() == QLatin1String("pack"))
        return QObject::tr("This page of the package");
    return QObject::tr("This page");
}

} // namespace

void PageDialogs::alert(QWidget *owner, const QUrl &origin, const QString &message)
{
    show(Kind::Alert, owner, origin, message, nullptr);
}

bool PageDialogs::confirm(QWidget *owner, const QUrl &origin, const QString &message)
{
    return show(Kind::Confirm, owner, origin, message, nullptr);
}

bool PageDialogs::prompt(QWidget *owner, const QUrl &origin, const QString &message, const QString &suggested,
                         QString *answer)
{
    QString typed = suggested;
    if (!show(Kind::Prompt, owner, origin, message, &typed))
        return false;
    *answer = typed;
    return true;
}

void PageDialogs::reset()
{
    m_shown.clear();
    m_prevented.clear();
}

bool PageDialogs::show(Kind kind, QWidget *owner, const QUrl &origin, const QString &message, QString *answer)
{
    const QString key = originKey(origin);
    if (m_prevented.contains(key))
        return false;
    const bool offerToPrevent = ++m_shown[key] > 1;

    // On the heap: the owner may go while the box is up, and takes it along.
    const QPointer<QDialog> box = new QDialog(owner);
    box->setObjectName(QStringLiteral("pageDialog"));
    box->setWindowTitle(QObject::tr(" Message from the page"));
    auto *layout = new QVBoxLayout(box);
    QString text = message;
    if (text.size() > longestMessage)
        text = text.left(longestMessage - 1) + QChar(0x2026);
    auto *label = new QLabel(QObject::tr("%1 says:").arg(QChar(0x2068) + speaker(origin) + QChar(0x2069))
                                 + QStringLiteral("\n\n") + text,
                             box);
    label->setObjectName(QStringLiteral("lblMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    QLineEdit *typed = nullptr;
    if (kind == Kind::Prompt) {
        typed = new QLineEdit(answer ? *answer : QString(), box);
        typed->setObjectName(QStringLiteral("txtAnswer"));
        typed->setAccessibleName(QObject::tr("Your answer to the page"));
        layout->addWidget(typed);
    }
    QCheckBox *prevent = nullptr;
    if (offerToPrevent) {
        prevent = new QCheckBox(QObject::tr(preventText), box);
        prevent->setObjectName(QStringLiteral("chkPrevent"));
        layout->addWidget(prevent);
    }
    auto *buttons = new QDialogButtonBox(kind == Kind::Alert ? QDialogButtonBox::Ok
                                                             : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    if (typed)
        typed->setFocus();
    else
        buttons->button(QDialogButtonBox::Ok)->setFocus();

    const bool accepted = box->exec() == QDialog::Accepted;
    if (!box)
        return false;
    if (prevent && prevent->isChecked())
        m_prevented.insert(key);
    if (accepted && typed && answer)
        *answer = typed->text();
    delete box;
    return accepted;
}
