#include "PageRanking.h"

#include "Fts5Api.h"

#include "PageSnippet.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace {

constexpr double k1 = 1.2;
constexpr double b = 0.75;

// What the query's pages share: each phrase's weight (rarer is heavier)
// and the pages' mean length.
struct Weights {
    std::vector<double> idf;
    double meanLength = 1;
};

int countRow(const Fts5ExtensionApi *, Fts5Context *, void *rows)
{
    ++*static_cast<sqlite3_int64 *>(rows);
    return SQLITE_OK;
}

Weights *weightsOf(const Fts5ExtensionApi *api, Fts5Context *fts, int *rc)
{
    // Counting a phrase's pages runs a query of its own for each phrase, so the weights are kept
    // with the running query.
    if (auto *known = static_cast<Weights *>(api->xGetAuxdata(fts, 0)))
        return known;
    auto weights = std::make_unique<Weights>();
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    *rc = api->xRowCount(fts, &rows);
    if (*rc == SQLITE_OK)
        *rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (*rc != SQLITE_OK)
        return nullptr;
    weights->meanLength = rows > 0 ? double(tokens) / double(rows) : 1;
    const int phrases = api->xPhraseCount(fts);
    for (int phrase = 0; phrase < phrases; ++phrase) {
        sqlite3_int64 hits = 0;
        *rc = api->xQueryPhrase(fts, phrase, &hits, &countRow);
        if (*rc != SQLITE_OK)
            return nullptr;
        // With 1000 pages, a phrase on 10 of them weighs ln(990.5 / 10.5), about 4.55. One on 600
        // gives ln(400.5 / 600.5), about -0.41, and is raised to 1e-6 so that finding a common
        // word never lowers a page's score.
        const double idf = std::log((double(rows - hits) + 0.5) / (double(hits) + 0.5));
        weights->idf.push_back(idf > 0 ? idf : 1e-6);
    }
    // FTS5 owns the weights from here on: it deletes them when the query ends, or at once if
    // xSetAuxdata fails, so they must not be freed here as well.
    Weights *made = weights.release();
    *rc = api->xSetAuxdata(fts, made, [](void *data) { delete static_cast<Weights *>(data); });
    return *rc == SQLITE_OK ? made : nullptr;
}

void pageRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int, sqlite3_value **)
{
    int rc = SQLITE_OK;
    const Weights *weights = weightsOf(api, fts, &rc);
    if (!weights) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    std::vector<int> found(weights->idf.size(), 0);
    int instances = 0;
    rc = api->xInstCount(fts, &instances);
    if (found.size() == 1)
        found[0] = instances; // one phrase: each instance is of it
    for (int i = 0; rc == SQLITE_OK && found.size() > 1 && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK && phrase >= 0 && size_t(phrase) < found.size())
            ++found[size_t(phrase)];
    }
    int length = static_cast<const PageRanking *>(api->xUserData(fts))->lengthOf(api->xRowid(fts));
    if (rc == SQLITE_OK && length < 0)
        rc = api->xColumnSize(fts, -1, &length); // a page added since the lengths were read
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    // A page of mean length has norm 1.2, one twice as long 2.1. A single instance then counts 2.2
    // / 2.2 = 1 times the phrase's weight on the first and 2.2 / 3.1, about 0.71, on the second.
    // However many the instances, the factor stays below 2.2.
    const double norm = k1 * (1 - b + b * double(length) / weights->meanLength);
    double score = 0;
    for (size_t phrase = 0; phrase < found.size(); ++phrase)
        score += weights->idf[phrase] * found[phrase] * (k1 + 1) / (found[phrase] + norm);
    sqlite3_result_double(context, score);
}

// A SQLite varint, as FTS5 keeps sizes: seven bits a byte, high bit set on
// all but the last; -1 when cut short.
qint64 varint(const unsigned char *bytes, int size)
{
    // The bytes 0x81 0x00 give 1, then 1 * 128 + 0 = 128.
    quint64 value = 0;
    for (int i = 0; i < size && i < 9; ++i) {
        // Eight bytes have given 56 bits; the ninth adds all eight of its own, having no
        // continuation bit.
        if (i == 8)
            return qint64((value << 8) | bytes[i]);
        value = (value << 7) | (bytes[i] & 0x7f);
        if (!(bytes[i] & 0x80))
            return qint64(value);
    }
    return -1;
}

} // namespace

bool PageRanking::install(sqlite3 *db)
{
    m_version = -1;
    fts5_api *api = fts5Api(db);
    return api && api->iVersion >= 2 && api->xCreateFunction(api, function, this, &pageRank, nullptr) == SQLITE_OK
           && api->xCreateFunction(api, PageSnippet::function, nullptr, &PageSnippet::snippet, nullptr) == SQLITE_OK;
}

bool PageRanking::update(sqlite3 *db)
{
    // Another connection's changes move the data version, this one's the
    // count of changes.
    sqlite3_stmt *statement = nullptr;
    qint64 version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    const qint64 changes = sqlite3_total_changes64(db);
    if (version < 0)
        return false;
    if (version == m_version && changes == m_changes)
        return true;
    // No valid version equals -1, so if the read below fails the next call tries again.
    m_version = -1;
    m_files.clear();
    m_lengths.clear();
    // In row id order: each file's pages one after the other.
    if (sqlite3_prepare_v2(db, "SELECT id, sz FROM pages_docsize ORDER BY id", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 row = sqlite3_column_int64(statement, 0);
        // Row 196613 is 3 * 65536 + 5: page 5 of file 3.
        const qint64 file = row >> pageBits;
        const int page = int(row & pageMask);
        const qint64 length = varint(static_cast<const unsigned char *>(sqlite3_column_blob(statement, 1)),
                                     sqlite3_column_bytes(statement, 1));
        if (file < 0 || file >= maxFiles || length < 0 || length > std::numeric_limits<int>::max())
            continue; // not a row of ours: its length is asked of FTS5
        // File ids skipped here keep zero pages, for which lengthOf() gives -1.
        if (file >= qint64(m_files.size()))
            m_files.resize(size_t(file + 1));
        File &known = m_files[size_t(file)];
        if (known.pages == 0) {
            known.first = qint64(m_lengths.size());
            known.firstPage = page;
        }
        // Pages come in order; one missing is unknown.
        while (known.firstPage + known.pages < page) {
            // For pages 1, 2 and 5, two fillers stand for 3 and 4, so that page 5 lies at first +
            // 4, where lengthOf() looks for it.
            m_lengths.push_back(-1);
            ++known.pages;
        }
        m_lengths.push_back(int(length));
        ++known.pages;
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        m_files.clear();
        m_lengths.clear();
        return false;
    }
    // Both numbers were taken before the lengths were read, so a change committed by another
    // connection in between makes the next call read again.
    m_version = version;
    m_changes = changes;
    return true;
}
