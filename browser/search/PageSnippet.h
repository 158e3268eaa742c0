#pragma once

#include <sqlite3.h>

// page_snippet(pages): the words of a page around the most of the query's
// words, those found between char(2) and char(3), an ellipsis where the
// page goes on. Where FTS5's snippet() reads the whole page twice to choose
// the words, this chooses them by the words' places alone and reads the page
// only as far as the words shown.
namespace PageSnippet {

inline constexpr char function[] = "page_snippet";
inline constexpr int words = 24; // shown at most

void snippet(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int, sqlite3_value **);

} // namespace PageSnippet
