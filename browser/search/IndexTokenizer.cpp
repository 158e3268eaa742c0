#include "IndexTokenizer.h"

#include "Fts5Api.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <memory>

namespace IndexTokenizer {

namespace {

// Han, kana and their extensions: scripts written without blanks between
// words. Hangul is written with blanks and stays as its words.
bool isUnspaced(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) // hiragana, katakana
           || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F) // half-width katakana
           || (c >= 0x20000 && c <= 0x3FFFF);
}

// One code point of UTF-8 at `text`, and its length in bytes (at least 1).
char32_t decode(const unsigned char *text, int size, int *length)
{
    const unsigned char lead = text[0];
    const int expected = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (expected > size || expected == 1) {
        *length = 1;
        return lead < 0x80 ? lead : 0xFFFD;
    }
    char32_t c = lead & (0x7F >> expected);
    for (int i = 1; i < expected; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            *length = 1;
            return 0xFFFD;
        }
        c = (c << 6) | (text[i] & 0x3F);
    }
    *length = expected;
    return c;
}

// Lower case, without accents of any script.
QByteArray folded(const QString &word)
{
    const QString decomposed = word.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            bare += c;
    return bare.normalized(QString::NormalizationForm_C).toUtf8();
}

struct Tokenizer {
    fts5_tokenizer below{};
    Fts5Tokenizer *instance = nullptr;
};

struct Call {
    void *context;
    int (*token)(void *, int, const char *, int, int, int);
    const char *text;
};

int onToken(void *call, int flags, const char *token, int size, int start, int end)
{
    const auto *to = static_cast<const Call *>(call);
    if (size <= 0)
        return SQLITE_OK; // the tokenizer below gives one for some bytes that are no UTF-8
    bool ascii = true;
    for (int i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(token[i]) < 0x80;
    if (ascii)
        return to->token(to->context, flags, token, size, start, end);
    const QString word = QString::fromUtf8(token, size);
    bool unspaced = false;
    for (const char32_t c : word.toUcs4())
        unspaced = unspaced || isUnspaced(c);
    if (!unspaced) {
        // A token of marks alone (or of bytes that are no UTF-8) has
        // nothing left to find.
        const QByteArray bare = folded(word);
        return bare.isEmpty() ? SQLITE_OK : to->token(to->context, flags, bare.constData(), int(bare.size()), start, end);
    }
    // From the text as written: each character of the unspaced scripts a
    // token of its own, the letters between them one token.
    const auto *text = reinterpret_cast<const unsigned char *>(to->text);
    int runStart = -1;
    const auto flush = [&](int at) {
        if (runStart < 0)
            return SQLITE_OK;
        const QByteArray run = folded(QString::fromUtf8(to->text + runStart, at - runStart));
        const int rc = run.isEmpty() ? SQLITE_OK
                                     : to->token(to->context, flags, run.constData(), int(run.size()), runStart, at);
        runStart = -1;
        return rc;
    };
    for (int at = start; at < end;) {
        int length = 1;
        const char32_t c = decode(text + at, end - at, &length);
        if (isUnspaced(c)) {
            int rc = flush(at);
            const QByteArray one = folded(QString::fromUcs4(&c, 1));
            if (rc == SQLITE_OK && !one.isEmpty())
                rc = to->token(to->context, flags, one.constData(), int(one.size()), at, at + length);
            if (rc != SQLITE_OK)
                return rc;
        } else if (runStart < 0) {
            runStart = at;
        }
        at += length;
    }
    return flush(end);
}

int create(void *api, const char **arguments, int count, Fts5Tokenizer **made)
{
    auto *fts = static_cast<fts5_api *>(api);
    const char *belowName = count > 0 ? arguments[0] : "unicode61";
    auto tokenizer = std::make_unique<Tokenizer>();
    void *belowData = nullptr;
    int rc = fts->xFindTokenizer(fts, belowName, &belowData, &tokenizer->below);
    if (rc != SQLITE_OK)
        return rc;
    rc = tokenizer->below.xCreate(belowData, count > 0 ? arguments + 1 : nullptr, count > 0 ? count - 1 : 0,
                                  &tokenizer->instance);
    if (rc != SQLITE_OK)
        return rc;
    *made = reinterpret_cast<Fts5Tokenizer *>(tokenizer.release());
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer *made)
{
    auto *tokenizer = reinterpret_cast<Tokenizer *>(made);
    if (tokenizer && tokenizer->instance)
        tokenizer->below.xDelete(tokenizer->instance);
    delete tokenizer;
}

int tokenize(Fts5Tokenizer *made, void *context, int flags, const char *text, int size,
             int (*token)(void *, int, const char *, int, int, int))
{
    auto *tokenizer = reinterpret_cast<Tokenizer *>(made);
    Call call{context, token, text};
    return tokenizer->below.xTokenize(tokenizer->instance, &call, flags, text, size, &onToken);
}

} // namespace

bool install(sqlite3 *db)
{
    fts5_api *api = fts5Api(db);
    fts5_tokenizer tokenizer{&create, &destroy, &tokenize};
    return api && api->xCreateTokenizer(api, name, api, &tokenizer, nullptr) == SQLITE_OK;
}

} // namespace IndexTokenizer
