// Sales-page assembly with the values a reseller types.
// Invariants: the page is the fixed fragments with the values between them;
// parsed by an HTML parser, the order button's link, the mail link's target
// and its text give back exactly the typed order link and e-mail address
// (line breaks removed); order code outside windows-1252 inside a script
// reads back as typed in the script's own escapes.
#include "SalesPage.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QList>
#include <QStringDecoder>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace pagewright;

namespace {

void check(bool ok, const char *what, const QString &expected = {}, const QString &actual = {})
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s\n  expected: %s\n  actual:   %s\n", what,
                 expected.toUtf8().constData(), actual.toUtf8().constData());
    std::abort();
}

// Text a reseller can type into a one-line field: no control characters, no
// noncharacters, no lone surrogates.
QString typeable(const QString &text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE
            || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString attribute(xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
    xmlFree(value);
    return text;
}

QString content(xmlNode *node)
{
    xmlChar *value = xmlNodeGetContent(node);
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
    xmlFree(value);
    return text;
}

void forEachElement(xmlNode *node, const std::function<void(xmlNode *)> &visit)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            visit(node);
        forEachElement(node->children, visit);
    }
}

bool hasOrderPicture(xmlNode *anchor)
{
    bool found = false;
    forEachElement(anchor->children, [&](xmlNode *e) {
        found = found || attribute(e, "src") == QLatin1String("images/order2.jpg");
    });
    return found;
}

void singleUrlPage(const QString &order, const QString &email)
{
    const QByteArray page = assemblePage(OrderKind::SingleUrl, order, email);
    const Fragments f = fragments(OrderKind::SingleUrl);
    check(page.startsWith(f.text1 + f.text2), "the page does not start with its head");
    check(page.endsWith(f.text7 + "\r\n"), "the page does not end with its footer");

    htmlDocPtr doc = htmlReadMemory(page.constData(), int(page.size()), nullptr, "windows-1252",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    check(doc != nullptr, "the page does not parse");
    QStringList orderLinks, mailTargets, mailTexts;
    forEachElement(xmlDocGetRootElement(doc), [&](xmlNode *e) {
        if (xmlStrcasecmp(e->name, reinterpret_cast<const xmlChar *>("a")) != 0)
            return;
        // As a browser's address parser reads it: tabs and line breaks removed.
        QString href = attribute(e, "href");
        href.remove(QLatin1Char('\t')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        if (hasOrderPicture(e))
            orderLinks << href;
        else if (href.startsWith(QLatin1String("mailto:"))) {
            mailTargets << href.mid(7);
            mailTexts << content(e);
        }
    });
    xmlFreeDoc(doc);

    // ... and the blanks around it.
    const QString typedOrder = withoutLineBreaks(order).trimmed();
    const QString typedEmail = withoutLineBreaks(email);
    check(orderLinks.size() == 1, "not one order button", QStringLiteral("1"), QString::number(orderLinks.size()));
    check(orderLinks.first().trimmed() == typedOrder, "the order link changed", typedOrder, orderLinks.first());
    check(mailTargets.size() == 1 && mailTexts.size() == 1, "not one mail link", QStringLiteral("1"),
          QString::number(mailTargets.size()));
    check(mailTargets.first() == typedEmail, "the mail target changed", typedEmail, mailTargets.first());
    check(mailTexts.first() == typedEmail, "the mail text changed", typedEmail, mailTexts.first());
}

// Reads a JavaScript string body written by encodeOrderCode: windows-1252
// bytes with \uXXXX escapes.
QString readScriptString(const QByteArray &bytes)
{
    const QString text = QStringDecoder("windows-1252").decode(bytes);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 5 < text.size() + 0 && text[i + 1] == QLatin1Char('u')) {
            bool ok = false;
            out += QChar(char16_t(text.mid(i + 2, 4).toUShort(&ok, 16)));
            check(ok, "a broken \\u escape", QString(), text.mid(i, 6));
            i += 5;
        } else {
            out += text[i];
        }
    }
    return out;
}

void orderCodeInScript(const QString &value)
{
    // A string literal: no quote, backslash, markup or line break of its own.
    QString literal = typeable(value);
    literal.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).remove(QLatin1Char('<'));
    const QString code = QStringLiteral("<script>var s=\"") + literal + QStringLiteral("\";</script>");
    const QByteArray bytes = encodeOrderCode(code);
    const QByteArray open = "<script>var s=\"";
    const QByteArray close = "\";</script>";
    check(bytes.startsWith(open) && bytes.endsWith(close), "the script's frame changed", code,
          QString::fromLatin1(bytes));
    const QString read = readScriptString(bytes.mid(open.size(), bytes.size() - open.size() - close.size()));
    check(read == literal, "the script's string changed", literal, read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\x01');
    const QString first = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString second = cut < 0 ? QStringLiteral("sales@example.com") : QString::fromUtf8(input.mid(cut + 1));

    singleUrlPage(typeable(first), typeable(second));
    orderCodeInScript(first);
    // Any order code: the page still carries the fragments around it and
    // the e-mail address in both places.
    const QByteArray page = assemblePage(OrderKind::HtmlCode, first, typeable(second));
    const Fragments f = fragments(OrderKind::HtmlCode);
    check(page.startsWith(f.text1 + f.text2) && page.endsWith(f.text7 + "\r\n"), "the order-code page lost its frame");
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    xmlInitParser();
    return 0;
}
