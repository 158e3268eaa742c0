// Sales-page assembly with the values a reseller types, and the batch file.
// Invariants: the page is the fixed fragments with the values between them;
// parsed by an HTML parser, the order button's link, the mail link's target
// and its text give back exactly the typed order link and e-mail address
// (line breaks removed); order code stands in the page as its UTF-8 bytes;
// an address the e-mail check passes is one address that a mail link cannot
// turn into more; a link the order-link check passes is an http(s) address
// with a host; a batch file written back from what was read reads the same.
#include "cli/Csv.h"
#include "ResaleTerms.h"
#include "page/OrderCode.h"
#include "page/SalesPage.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QList>
#include <QUrl>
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

// The page's head as every page starts: Text1 up to its body, where the
// first of its marks for the page's values stands.
QByteArray pageHead(const Fragments &f)
{
    return f.text1.left(f.text1.indexOf("<body>"));
}

// The order junction: Text2's last line, the order value, Text5's first line.
QByteArray orderJunction(const Fragments &f, const QByteArray &order)
{
    return f.text2.mid(f.text2.lastIndexOf("<td class=\"w282\">")) + order + f.text5.left(f.text5.indexOf("\r\n") + 2);
}

void singleUrlPage(const QString &order, const QString &email)
{
    const QByteArray page = assemblePage(OrderKind::SingleUrl, order, email);
    const Fragments f = fragments(OrderKind::SingleUrl);
    check(page.startsWith(pageHead(f)), "the page does not start with its head");
    check(page.endsWith(f.text7 + "\r\n"), "the page does not end with its footer");

    htmlDocPtr doc = htmlReadMemory(page.constData(), int(page.size()), nullptr, "utf-8",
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
    // One order button near the top, one in the order box.
    check(orderLinks.size() == 2, "not two order buttons", QStringLiteral("2"), QString::number(orderLinks.size()));
    for (const QString &link : std::as_const(orderLinks))
        check(link.trimmed() == typedOrder, "the order link changed", typedOrder, link);
    check(mailTargets.size() == 1 && mailTexts.size() == 1, "not one mail link", QStringLiteral("1"),
          QString::number(mailTargets.size()));
    check(mailTargets.first() == typedEmail, "the mail target changed", typedEmail, mailTargets.first());
    check(mailTexts.first() == typedEmail, "the mail text changed", typedEmail, mailTexts.first());
}

// Order code is written as typed: its UTF-8 bytes, line ends as CR LF.
void orderCodeAsTyped(const QString &code, const QString &email)
{
    const QByteArray page = assemblePage(OrderKind::HtmlCode, code, email);
    const Fragments f = fragments(OrderKind::HtmlCode);
    QString lines = code;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    check(page.startsWith(pageHead(f)), "the order-code page does not start with its head");
    check(page.contains(orderJunction(f, lines.toUtf8())), "the order code changed at its junction", lines);
    check(page.contains("<div class=\"order-top\">") && page.count(lines.toUtf8()) >= 2,
          "the order code is not also near the top", lines);
    check(page.endsWith(f.text7 + "\r\n"), "the order-code page lost its footer");
}

void checks(const QString &value)
{
    if (emailProblem(value).isEmpty()) {
        check(value.count(QLatin1Char('@')) == 1 && !value.startsWith(QLatin1Char('@')) && !value.endsWith(QLatin1Char('@')),
              "an address passed without one @ between text", QString(), value);
        for (const QChar c : value)
            check(!c.isSpace() && c.unicode() >= 0x20 && !QStringLiteral(",;?%").contains(c),
                  "an address passed with a blank, control character or separator", QString(), value);
    }
    if (orderLinkProblem(value).isEmpty()) {
        const QUrl url(withoutLineBreaks(value).trimmed());
        check((url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
               || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
                  && !url.host().isEmpty(),
              "a link passed that is no http(s) address with a host", QString(), value);
    }
}

QString csvField(const QString &field)
{
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void batchFile(const QString &text)
{
    QList<CsvRecord> records;
    QString error;
    if (!parseCsv(text, records, error)) {
        check(!error.isEmpty(), "a batch file refused without a reason");
        return;
    }
    QString written;
    for (const CsvRecord &record : std::as_const(records)) {
        QStringList fields;
        for (const QString &field : record.fields)
            fields << csvField(field);
        written += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    QList<CsvRecord> again;
    check(parseCsv(written, again, error), "a batch file written back does not read", written, error);
    check(again.size() == records.size(), "a batch file written back has other rows", written);
    for (qsizetype i = 0; i < records.size(); ++i)
        check(again[i].fields == records[i].fields, "a batch row written back reads otherwise",
              records[i].fields.join(QLatin1Char('|')), again[i].fields.join(QLatin1Char('|')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\x01');
    const QString first = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString second = cut < 0 ? QStringLiteral("sales@example.com") : QString::fromUtf8(input.mid(cut + 1));

    singleUrlPage(typeable(first), typeable(second));
    orderCodeAsTyped(first, typeable(second));
    checks(first);
    checks(second);
    // The order code's reader: linear, and an accepted code holds an https
    // (or loopback) link or form.
    const OrderCodeCheck code = checkOrderCode(first, 1950);
    if (code.refusal.isEmpty())
        check(first.contains(QLatin1String("http"), Qt::CaseInsensitive), "code without an address accepted", first);
    batchFile(QString::fromUtf8(input));
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    xmlInitParser();
    return 0;
}
