#pragma once

#include <sqlite3.h>

// FTS5's extension interface of a connection (SQLite's documented way to
// reach it: "SELECT fts5(?1)" with a bound pointer); null where FTS5 is not
// built in. Tokenizers and functions of our own are registered through it.
inline fts5_api *fts5Api(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}
