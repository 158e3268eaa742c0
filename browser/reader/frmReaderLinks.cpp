// The reader's links: following one (in the book, or out of it through the
// system), the places to go back and forward to, and the status bar's word
// on the link under the mouse or with the focus frame.

#include "frmReader.h"

#include "BookNames.h"
#include "OpenLink.h"

#include <QLabel>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool opensOutside(const QUrl &address)
{
    const QString scheme = address.scheme();
    return address.isValid()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto"));
}

// An address in the status bar: a long one cut short, so that it cannot
// widen the window; its controls escaped and isolated from the sentence.
QString shown(const QString &address)
{
    constexpr qsizetype longest = 120;
    return BookNames::inSentence(address.size() > longest ? address.left(longest) + QChar(0x2026) : address);
}

// A mail link opens a letter to write, never one with files attached.
QUrl withoutAttachments(QUrl address)
{
    if (address.scheme() != QLatin1String("mailto"))
        return address;
    QUrlQuery query(address);
    for (const QString &name : {QStringLiteral("attach"), QStringLiteral("attachment")})
        for (const auto &item : query.queryItems())
            if (item.first.compare(name, Qt::CaseInsensitive) == 0)
                query.removeAllQueryItems(item.first);
    address.setQuery(query);
    return address;
}

} // namespace

void frmReader::setupLinks()
{
    m_links = new BookLinks(this);
    PageView->setLinks(m_links);
    connect(PageView, &PdfPageView::linkActivated, this, &frmReader::followLink);
    connect(PageView, &PdfPageView::linkPointed, this, &frmReader::showLink);
    connect(mnuBack, &QAction::triggered, this, &frmReader::goBack);
    connect(mnuForward, &QAction::triggered, this, &frmReader::goForward);
    mnuBack->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    mnuForward->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)});
    showHistory();
}

void frmReader::followLink(const BookLinks::Link &link)
{
    if (link.page >= 0) {
        if (link.page >= pageCount())
            return;
        m_history.followed(PageView->place());
        if (link.place.y() >= 0)
            PageView->goToPlace(link.page, link.place);
        else
            goToPage(link.page + 1);
        showHistory();
        return;
    }
    // Out of the book: only what a web browser or a mail program opens, so
    // that a book cannot start programs or open files.
    const QUrl address(link.address, QUrl::StrictMode);
    if (!opensOutside(address)) {
        StatusText->setText(tr("This link is not followed: %1 is not a web or mail address.").arg(shown(link.address)));
        return;
    }
    corvane::OpenLink(this, withoutAttachments(address).toString(QUrl::FullyEncoded));
}

void frmReader::goBack()
{
    PdfPageView::Place to;
    if (!m_history.back(PageView->place(), to))
        return;
    PageView->showPlace(to);
    showHistory();
}

void frmReader::goForward()
{
    PdfPageView::Place to;
    if (!m_history.forward(PageView->place(), to))
        return;
    PageView->showPlace(to);
    showHistory();
}

void frmReader::showHistory()
{
    mnuBack->setEnabled(m_history.canGoBack());
    mnuForward->setEnabled(m_history.canGoForward());
}

void frmReader::showLink(const BookLinks::Link &link)
{
    if (!link.isValid()) {
        showStatus();
        return;
    }
    if (link.page >= 0) {
        StatusText->setText(tr("Link to page %1").arg(link.page + 1));
        return;
    }
    const QUrl address(link.address, QUrl::StrictMode);
    if (!opensOutside(address))
        StatusText->setText(tr("Link to %1, not followed").arg(shown(link.address)));
    else if (address.scheme() == QLatin1String("mailto"))
        StatusText->setText(tr("Write to %1").arg(shown(address.path())));
    else
        StatusText->setText(tr("Open %1 in the web browser").arg(shown(address.toDisplayString())));
}
