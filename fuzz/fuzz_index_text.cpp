// A book's text as the index meets it: pdftotext's answer read into pages,
// and page text of any bytes (invalid UTF-8 included) through the index's
// tokenizer, stored, searched and snipped.
// Invariants: the answer never gives more pages than asked for, and a book
// read has at least one; every token the tokenizer gives is not empty and
// lies inside the text, in order; storing and searching the text succeed.
#include "IndexTokenizer.h"
#include "PackageFiles.h"
#include "PageRanking.h"
#include "SearchQuery.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sqlite3.h>

namespace {

void check(bool ok, const char *what)
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

struct Walk {
    int size = 0;
    int lastStart = 0;
};

int onToken(void *walk, int, const char *token, int size, int start, int end)
{
    auto *seen = static_cast<Walk *>(walk);
    check(token && size > 0, "an empty token");
    check(start >= 0 && start <= end && end <= seen->size, "a token outside the text");
    check(start >= seen->lastStart, "tokens out of order");
    seen->lastStart = start;
    return SQLITE_OK;
}

sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *made = nullptr;
        check(sqlite3_open(":memory:", &made) == SQLITE_OK, "no database");
        check(IndexTokenizer::install(made), "no tokenizer");
        static PageRanking ranking;
        check(ranking.install(made), "no ranking");
        check(sqlite3_exec(made,
                           "CREATE VIRTUAL TABLE pages USING fts5(body, prefix = '2 3',"
                           " tokenize = 'packview porter unicode61 remove_diacritics 2')",
                           nullptr, nullptr, nullptr)
                  == SQLITE_OK,
              "no table");
        return made;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // pdftotext's answer, as a worker reads it.
    const PackageFiles::Extracted book = PackageFiles::bookFromText(bytes, QStringLiteral("fallback"), 4);
    check(book.pages.size() <= 4, "more pages than asked for");
    check(!book.readable || !book.pages.isEmpty(), "a book read without pages");
    check(!book.title.isEmpty() || !book.readable, "a book without a title");

    sqlite3 *db = database();
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr);
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    void *user = nullptr;
    fts5_tokenizer tokenizer{};
    check(api && api->xFindTokenizer(api, IndexTokenizer::name, &user, &tokenizer) == SQLITE_OK, "tokenizer not found");
    const char *arguments[] = {"porter", "unicode61", "remove_diacritics", "2"};
    Fts5Tokenizer *instance = nullptr;
    check(tokenizer.xCreate(user, arguments, 4, &instance) == SQLITE_OK, "tokenizer not made");
    for (const int flags : {FTS5_TOKENIZE_DOCUMENT, FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX}) {
        Walk walk{int(size), 0};
        check(tokenizer.xTokenize(instance, &walk, flags, reinterpret_cast<const char *>(data), int(size), &onToken)
                  == SQLITE_OK,
              "tokenizing failed");
    }
    tokenizer.xDelete(instance);

    // Stored and searched for the words of its start, as typed.
    sqlite3_exec(db, "DELETE FROM pages", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO pages(rowid, body) VALUES (1, ?1)", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(statement) == SQLITE_DONE, "the page was not stored");
    sqlite3_finalize(statement);
    const QString match = SearchQuery::parse(QString::fromUtf8(bytes.left(64))).match;
    if (match.isEmpty())
        return 0;
    const QByteArray query = match.toUtf8();
    sqlite3_prepare_v2(db,
                       "SELECT snippet(pages, 0, char(2), char(3), '...', 24), highlight(pages, 0, '[', ']'),"
                       " page_snippet(pages), page_rank(pages) FROM pages WHERE pages MATCH ?1",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, query.constData(), int(query.size()), SQLITE_TRANSIENT);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    check(rc == SQLITE_DONE, "the search failed");
    sqlite3_finalize(statement);
    return 0;
}
