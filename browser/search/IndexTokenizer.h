#pragma once

#include <sqlite3.h>

// The index's tokenizer, "packview", on top of FTS5's own (named after it
// in the table's tokenize option, for example 'packview porter unicode61
// remove_diacritics 2'). It takes the tokens of the one below and
//   - drops the accents of every script, not only of Latin letters
//     (unicode61 leaves Greek "βιβλίο" as it is, so "βιβλιο" misses it);
//   - splits Chinese and Japanese text, which is written without blanks,
//     into one token for each character: a word inside a sentence is then
//     found as the phrase of its characters.
// Offsets stay those of the text, so snippets mark the words as written.
namespace IndexTokenizer {

inline constexpr char name[] = "packview";

// Adds the tokenizer to `db`'s FTS5; false when this SQLite has no FTS5.
bool install(sqlite3 *db);

} // namespace IndexTokenizer
