#include "page/OrderCode.h"

#include "ResaleTerms.h"
#include "page/SalesPage.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace pagewright {

namespace {

// Elements whose end tag a browser needs to end them where the code means:
// left open, they take in the rest of the page.
const QSet<QString> &closedElements()
{
    static const QSet<QString> names = {
        QStringLiteral("a"),      QStringLiteral("form"),   QStringLiteral("div"),    QStringLiteral("span"),
        QStringLiteral("table"),  QStringLiteral("select"), QStringLiteral("button"), QStringLiteral("label"),
        QStringLiteral("b"),      QStringLiteral("i"),      QStringLiteral("strong"), QStringLiteral("em"),
        QStringLiteral("center"), QStringLiteral("font"),   QStringLiteral("script"), QStringLiteral("style"),
        QStringLiteral("textarea"), QStringLiteral("iframe"), QStringLiteral("object"), QStringLiteral("noscript"),
        QStringLiteral("title"),  QStringLiteral("u"),      QStringLiteral("small"),  QStringLiteral("big"),
    };
    return names;
}

// Elements whose content is text up to their end tag.
bool isRawText(const QString &name)
{
    return name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("textarea")
        || name == QLatin1String("title") || name == QLatin1String("iframe") || name == QLatin1String("noscript");
}

QString decodeEntities(QString value)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);?"));
    QString out;
    qsizetype from = 0;
    for (auto it = numeric.globalMatch(value); it.hasNext();) {
        const auto m = it.next();
        out += value.mid(from, m.capturedStart() - from);
        const QString digits = m.captured(1);
        bool ok = false;
        const uint code = digits.startsWith(u'x') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok);
        if (ok && code > 0 && code < 0x110000)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        from = m.capturedEnd();
    }
    out += value.mid(from);
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

// An https address; or an http one on this computer's own loopback
// address, where a reseller tries a payment service's test server.
bool isHttps(const QString &address)
{
    const QString trimmed = withoutLineBreaks(address).trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QString host = url.host();
    const bool loopback = host == QLatin1String("localhost") || host == QLatin1String("::1")
        || QRegularExpression(QStringLiteral("^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$")).match(host).hasMatch();
    return loopback && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

struct Open {
    QString name;
    qsizetype at;
};

struct Form {
    QString action;
    QString amount, currency;
    bool hasAmount = false, hasCurrency = false;
};

class Reader
{
public:
    explicit Reader(const QString &code) : m_code(code) {}

    OrderCodeCheck run(int pageCents);

private:
    int lineAt(qsizetype at) const { return int(m_code.left(at).count(u'\n')) + 1; }
    QString refuse(qsizetype at, const QString &what) const
    {
        return QStringLiteral("The order code is not complete: %1 (line %2 of the code). On the page it would "
                              "hide or break the rest of the page.")
            .arg(what)
            .arg(lineAt(at));
    }
    // Reads a start tag at m_i ('<' then a letter); false with m_refusal set.
    bool startTag();
    bool endTag();

    const QString &m_code;
    qsizetype m_i = 0;
    QString m_refusal;
    QList<Open> m_open;
    QList<Form> m_forms;
    int m_formDepth = -1; // index in m_forms of the form open now
    bool m_httpsLink = false;
    QString m_plainLink; // a link or form to an address that is not https
};

bool Reader::startTag()
{
    const qsizetype tagAt = m_i;
    const qsizetype n = m_code.size();
    ++m_i;
    const qsizetype nameAt = m_i;
    while (m_i < n && !m_code[m_i].isSpace() && m_code[m_i] != u'>' && m_code[m_i] != u'/')
        ++m_i;
    const QString name = m_code.mid(nameAt, m_i - nameAt).toLower();
    QList<std::pair<QString, QString>> attributes;
    bool selfClosing = false;
    for (;;) {
        while (m_i < n && (m_code[m_i].isSpace() || m_code[m_i] == u'/')) {
            if (m_code[m_i] == u'/' && m_i + 1 < n && m_code[m_i + 1] == u'>')
                selfClosing = true;
            ++m_i;
        }
        if (m_i >= n) {
            m_refusal = refuse(tagAt, QStringLiteral("the tag <%1 is not closed with \">\"").arg(shownName(name, 20)));
            return false;
        }
        if (m_code[m_i] == u'>') {
            ++m_i;
            break;
        }
        const qsizetype attrAt = m_i;
        while (m_i < n && !m_code[m_i].isSpace() && m_code[m_i] != u'=' && m_code[m_i] != u'>'
               && !(m_code[m_i] == u'/' && m_i + 1 < n && m_code[m_i + 1] == u'>'))
            ++m_i;
        const QString attr = m_code.mid(attrAt, m_i - attrAt).toLower();
        while (m_i < n && m_code[m_i].isSpace())
            ++m_i;
        QString value;
        if (m_i < n && m_code[m_i] == u'=') {
            ++m_i;
            while (m_i < n && m_code[m_i].isSpace())
                ++m_i;
            if (m_i < n && (m_code[m_i] == u'"' || m_code[m_i] == u'\'')) {
                const QChar quote = m_code[m_i];
                const qsizetype close = m_code.indexOf(quote, m_i + 1);
                if (close < 0) {
                    m_refusal = refuse(m_i, QStringLiteral("the value of %1 in the tag <%2> opens a quote that is "
                                                           "never closed")
                                                .arg(shownName(attr, 20), shownName(name, 20)));
                    return false;
                }
                value = m_code.mid(m_i + 1, close - m_i - 1);
                m_i = close + 1;
            } else {
                const qsizetype valueAt = m_i;
                while (m_i < n && !m_code[m_i].isSpace() && m_code[m_i] != u'>')
                    ++m_i;
                value = m_code.mid(valueAt, m_i - valueAt);
            }
        }
        attributes.append({attr, decodeEntities(value)});
    }
    const auto attribute = [&](const char *wanted) {
        for (const auto &[a, v] : attributes) {
            if (a == QLatin1String(wanted))
                return v;
        }
        return QString();
    };

    if (name == QLatin1String("a") && !attribute("href").isEmpty()) {
        if (isHttps(attribute("href")))
            m_httpsLink = true;
        else
            m_plainLink = attribute("href");
    } else if (name == QLatin1String("form")) {
        Form form;
        form.action = attribute("action");
        m_forms.append(form);
        m_formDepth = int(m_forms.size()) - 1;
        if (isHttps(m_forms.last().action))
            m_httpsLink = true;
        else
            m_plainLink = m_forms.last().action.isEmpty() ? QStringLiteral("(no action)") : m_forms.last().action;
    } else if (name == QLatin1String("input") && m_formDepth >= 0) {
        const QString field = attribute("name").toLower();
        Form &form = m_forms[m_formDepth];
        if (field == QLatin1String("amount")) {
            form.amount = attribute("value").trimmed();
            form.hasAmount = true;
        } else if (field == QLatin1String("currency_code")) {
            form.currency = attribute("value").trimmed();
            form.hasCurrency = true;
        }
    }

    if (closedElements().contains(name) && !selfClosing)
        m_open.append({name, tagAt});
    if (isRawText(name)) {
        const QRegularExpression end(QStringLiteral("</%1[\\s>/]").arg(QRegularExpression::escape(name)),
                                     QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = end.match(m_code, m_i);
        if (!m.hasMatch()) {
            m_refusal = refuse(tagAt, QStringLiteral("<%1> is never closed with </%1>").arg(name));
            return false;
        }
        m_i = m.capturedStart();
    }
    return true;
}

bool Reader::endTag()
{
    const qsizetype tagAt = m_i;
    const qsizetype n = m_code.size();
    m_i += 2;
    const qsizetype nameAt = m_i;
    while (m_i < n && !m_code[m_i].isSpace() && m_code[m_i] != u'>' && m_code[m_i] != u'/')
        ++m_i;
    const QString name = m_code.mid(nameAt, m_i - nameAt).toLower();
    const qsizetype close = m_code.indexOf(u'>', m_i);
    if (close < 0) {
        m_refusal = refuse(tagAt, QStringLiteral("the tag </%1 is not closed with \">\"").arg(shownName(name, 20)));
        return false;
    }
    m_i = close + 1;
    if (!closedElements().contains(name))
        return true;
    if (m_open.isEmpty() || m_open.last().name != name) {
        m_refusal = m_open.isEmpty()
            ? refuse(tagAt, QStringLiteral("</%1> closes no open <%1>").arg(name))
            : refuse(tagAt, QStringLiteral("</%1> comes where <%2> (line %3) is still open")
                                .arg(name, m_open.last().name)
                                .arg(lineAt(m_open.last().at)));
        return false;
    }
    m_open.removeLast();
    if (name == QLatin1String("form"))
        m_formDepth = -1;
    return true;
}

OrderCodeCheck Reader::run(int pageCents)
{
    OrderCodeCheck check;
    const qsizetype n = m_code.size();
    while (m_i < n) {
        const qsizetype lt = m_code.indexOf(u'<', m_i);
        if (lt < 0)
            break;
        m_i = lt;
        if (m_code.mid(m_i, 4) == QLatin1String("<!--")) {
            // "<!-->" and "<!--->" end at once, as browsers read them.
            qsizetype end = -1;
            if (m_code.mid(m_i + 4, 1) == QLatin1String(">"))
                end = m_i + 5;
            else if (m_code.mid(m_i + 4, 2) == QLatin1String("->"))
                end = m_i + 6;
            else if (const qsizetype close = m_code.indexOf(QLatin1String("-->"), m_i + 4); close >= 0)
                end = close + 3;
            if (end < 0) {
                check.refusal = refuse(m_i, QStringLiteral("a comment opened with \"<!--\" is never closed with \"-->\""));
                return check;
            }
            m_i = end;
        } else if (m_i + 1 < n && (m_code[m_i + 1] == u'!' || m_code[m_i + 1] == u'?')) {
            const qsizetype close = m_code.indexOf(u'>', m_i);
            if (close < 0) {
                check.refusal = refuse(m_i, QStringLiteral("\"%1\" is not closed with \">\"").arg(m_code.mid(m_i, 2)));
                return check;
            }
            m_i = close + 1;
        } else if (m_i + 2 < n && m_code[m_i + 1] == u'/' && m_code[m_i + 2].isLetter()) {
            if (!endTag()) {
                check.refusal = m_refusal;
                return check;
            }
        } else if (m_i + 1 < n && m_code[m_i + 1].isLetter()) {
            if (!startTag()) {
                check.refusal = m_refusal;
                return check;
            }
        } else {
            ++m_i;
        }
    }
    if (!m_open.isEmpty()) {
        check.refusal = refuse(m_open.last().at, QStringLiteral("<%1> is never closed with </%1>").arg(m_open.last().name));
        return check;
    }
    if (!m_httpsLink) {
        if (!m_plainLink.isEmpty()) {
            check.refusal = QStringLiteral("The order code's link or form goes to \"%1\", which is not an https "
                                           "address: buyers' payment details would travel unprotected, or the "
                                           "button would lead nowhere.")
                                .arg(shownName(m_plainLink));
        } else {
            check.refusal = QStringLiteral("The order code holds no link (<a href=\"https://...\">) and no form "
                                           "(<form action=\"https://...\">): on the page there would be no order "
                                           "button. An order link that is one web address belongs in the Single "
                                           "URL Order Link window (or --single-url).");
        }
        return check;
    }
    QStringList differences;
    for (const Form &form : std::as_const(m_forms)) {
        if (form.hasAmount) {
            static const QRegularExpression decimal(QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{1,2}))?$"));
            const QRegularExpressionMatch m = decimal.match(form.amount);
            const qint64 cents = m.hasMatch()
                ? m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, u'0').toInt()
                : -1;
            if (cents != pageCents) {
                differences << QStringLiteral("the form charges the amount \"%1\" where the page's price is %2")
                                   .arg(shownName(form.amount, 20), priceText(pageCents));
            }
        }
        if (form.hasCurrency && form.currency.compare(QLatin1String("USD"), Qt::CaseInsensitive) != 0) {
            differences << QStringLiteral("the form charges in the currency \"%1\" where the page's price is in "
                                          "US dollars (USD)")
                               .arg(shownName(form.currency, 20));
        }
    }
    if (!differences.isEmpty()) {
        check.priceMismatch = QStringLiteral("The order code does not charge what the page says: %1. Buyers would "
                                             "pay another price than the one they read.")
                                  .arg(differences.join(QLatin1String("; ")));
    }
    return check;
}

} // namespace

OrderCodeCheck checkOrderCode(const QString &code, int pageCents)
{
    return Reader(code).run(pageCents);
}

QString htmlTextProblem(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7F) {
            return QStringLiteral("it holds control characters (U+%1), so it is no HTML text")
                .arg(QString::number(uint(u), 16).toUpper().rightJustified(4, u'0'));
        }
    }
    static const QRegularExpression tag(QStringLiteral("<[a-zA-Z][^<>]*>"));
    if (!tag.match(text).hasMatch())
        return QStringLiteral("it holds no HTML tag");
    return {};
}

} // namespace pagewright
