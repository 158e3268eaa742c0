#include "BookLinkReader.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <map>
#include <vector>

struct BookLinkReader::Book {
    QPDF pdf;
    std::vector<QPDFPageObjectHelper> pages;
    std::map<QPDFObjGen, int> numbers; // a page object's place in the book
};

namespace {

// Named destinations lead to at most this many names in turn.
constexpr int namedDepth = 8;

QString textOf(QPDFObjectHandle value)
{
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

} // namespace

BookLinkReader::BookLinkReader(const QString &file, const QString &password)
{
    try {
        auto book = std::make_unique<Book>();
        book->pdf.setSuppressWarnings(true);
        book->pdf.processFile(QFile::encodeName(file).constData(), password.toUtf8().constData());
        book->pages = QPDFPageDocumentHelper(book->pdf).getAllPages();
        for (size_t i = 0; i < book->pages.size(); ++i)
            book->numbers.emplace(book->pages[i].getObjectHandle().getObjGen(), int(i));
        m_book = std::move(book);
    } catch (const std::exception &) {
        m_book.reset();
    }
}

BookLinkReader::~BookLinkReader() = default;

QString BookLinkReader::titleOf(const QString &file)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(file).constData());
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        return info.isDictionary() ? textOf(info.getKey("/Title")).simplified() : QString();
    } catch (const std::exception &) {
        return {};
    }
}

QByteArray BookLinkReader::pagesOf(const QString &file, const QString &password, int from, int to)
{
    try {
        QPDF book;
        book.setSuppressWarnings(true);
        book.processFile(QFile::encodeName(file).constData(), password.toUtf8().constData());
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(book).getAllPages();
        if (from < 0 || to < from || to >= int(pages.size()))
            return {};
        QPDF part;
        part.emptyPDF();
        QPDFPageDocumentHelper partPages(part);
        for (int page = from; page <= to; ++page)
            partPages.addPage(pages[size_t(page)], false);
        QPDFWriter writer(part);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const std::exception &) {
        return {};
    }
}

QList<BookWorker::Link> BookLinkReader::linksOf(int page)
{
    QList<BookWorker::Link> found;
    if (!m_book || page < 0 || page >= int(m_book->pages.size()))
        return found;
    std::vector<QPDFPageObjectHelper> &pages = m_book->pages;
    std::map<QPDFObjGen, int> &numbers = m_book->numbers;
    QPDF &pdf = m_book->pdf;
    try {
        const auto boxOf = [](QPDFPageObjectHelper &shown) {
            return shown.getCropBox().getArrayAsRectangle();
        };
        QPDFPageObjectHelper shown = pages[size_t(page)];
        const QPDFObjectHandle::Rectangle box = boxOf(shown);
        QPDFObjectHandle root = pdf.getRoot();

        // A destination by name: the catalog's /Dests, or the /Dests name tree.
        const auto named = [&](QPDFObjectHandle name) -> QPDFObjectHandle {
            for (int depth = 0; depth < namedDepth && (name.isName() || name.isString()); ++depth) {
                QPDFObjectHandle target;
                if (name.isName()) {
                    QPDFObjectHandle dests = root.getKey("/Dests");
                    if (dests.isDictionary())
                        target = dests.getKey(name.getName());
                } else {
                    QPDFObjectHandle names = root.getKey("/Names");
                    QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
                    if (tree.isDictionary())
                        QPDFNameTreeObjectHelper(tree, pdf).findObject(name.getUTF8Value(), target);
                }
                if (target.isDictionary())
                    target = target.getKey("/D");
                name = target;
            }
            return name;
        };

        for (QPDFAnnotationObjectHelper &annotation : shown.getAnnotations("/Link")) {
            const QPDFObjectHandle::Rectangle rect = annotation.getRect();
            BookWorker::Link link;
            link.area = QRectF(QPointF(std::min(rect.llx, rect.urx) - box.llx, box.ury - std::max(rect.lly, rect.ury)),
                               QPointF(std::max(rect.llx, rect.urx) - box.llx, box.ury - std::min(rect.lly, rect.ury)));
            QPDFObjectHandle object = annotation.getObjectHandle();
            QPDFObjectHandle destination = object.getKey("/Dest");
            QPDFObjectHandle action = object.getKey("/A");
            if (action.isDictionary()) {
                QPDFObjectHandle kind = action.getKey("/S");
                if (kind.isName() && kind.getName() == "/URI") {
                    QPDFObjectHandle uri = action.getKey("/URI");
                    if (uri.isString())
                        link.address = QString::fromStdString(uri.getUTF8Value());
                } else if (kind.isName() && kind.getName() == "/GoTo") {
                    destination = action.getKey("/D");
                }
            }
            if (link.address.isEmpty()) {
                destination = named(destination);
                if (!destination.isArray() || destination.getArrayNItems() < 2)
                    continue;
                QPDFObjectHandle target = destination.getArrayItem(0);
                const auto number = numbers.find(target.getObjGen());
                if (!target.isDictionary() || number == numbers.end())
                    continue;
                link.page = number->second;
                QPDFPageObjectHelper there = pages[size_t(link.page)];
                const QPDFObjectHandle::Rectangle targetBox = boxOf(there);
                QPDFObjectHandle fit = destination.getArrayItem(1);
                const std::string how = fit.isName() ? fit.getName() : std::string();
                // The place as /XYZ left top, /FitH top or /FitBH top give it.
                QPDFObjectHandle left, top;
                if (how == "/XYZ") {
                    left = destination.getArrayItem(2);
                    top = destination.getArrayItem(3);
                } else if (how == "/FitH" || how == "/FitBH") {
                    top = destination.getArrayItem(2);
                }
                const bool hasLeft = left.isInitialized() && left.isNumber();
                const bool hasTop = top.isInitialized() && top.isNumber();
                if (hasLeft || hasTop)
                    link.place = QPointF(hasLeft ? std::max(0.0, left.getNumericValue() - targetBox.llx) : 0,
                                         hasTop ? std::max(0.0, targetBox.ury - top.getNumericValue()) : 0);
            }
            if ((link.page >= 0 || !link.address.isEmpty()) && link.area.isValid())
                found.append(link);
        }
    } catch (const std::exception &) {
        return {};
    }
    return found;
}
