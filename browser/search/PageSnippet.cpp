#include "PageSnippet.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace PageSnippet {

namespace {

constexpr int before = 3; // words shown before the first found
constexpr int maxInstances = 256; // of the words found, looked at for the window
constexpr char markStart = '\x02';
constexpr char markEnd = '\x03';
constexpr char ellipsis[] = "\xE2\x80\xA6";

struct Found {
    int first = 0; // word offsets on the page, the last one included
    int last = 0;
    int phrase = 0;
};

// The first word shown: the window of `words` that holds the most different
// phrases, then the most words found; the earliest of equals.
int windowStart(const std::vector<Found> &found, int pageWords)
{
    int best = 0;
    long bestScore = -1;
    for (const Found &candidate : found) {
        const int start = std::max(0, std::min(candidate.first - before, pageWords - words));
        std::vector<int> phrases;
        long score = 0;
        for (const Found &other : found) {
            if (other.first < start || other.last >= start + words)
                continue;
            if (std::find(phrases.begin(), phrases.end(), other.phrase) == phrases.end())
                phrases.push_back(other.phrase);
            ++score;
        }
        score += long(phrases.size()) * maxInstances;
        if (score > bestScore) {
            bestScore = score;
            best = start;
        }
    }
    return best;
}

// The byte range of each word shown, as the page's tokenizer reads it.
struct Reading {
    int start = 0; // of the window, in words
    int next = 0; // the word the tokenizer gives next
    std::vector<std::pair<int, int>> shown; // [begin, end) in bytes
};

int readWord(void *context, int flags, const char *, int, int begin, int end)
{
    if (flags & FTS5_TOKEN_COLOCATED)
        return SQLITE_OK; // another form of the word before
    auto *reading = static_cast<Reading *>(context);
    if (reading->next++ >= reading->start)
        reading->shown.emplace_back(begin, end);
    return int(reading->shown.size()) < words ? SQLITE_OK : SQLITE_DONE;
}

} // namespace

void snippet(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context, int, sqlite3_value **)
{
    int instances = 0;
    int pageWords = 0;
    const char *text = nullptr;
    int size = 0;
    int rc = api->xInstCount(fts, &instances);
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(fts, 0, &pageWords);
    if (rc == SQLITE_OK)
        rc = api->xColumnText(fts, 0, &text, &size);
    std::vector<Found> found;
    for (int i = 0; rc == SQLITE_OK && i < std::min(instances, maxInstances); ++i) {
        Found one;
        int column = 0;
        rc = api->xInst(fts, i, &one.phrase, &column, &one.first);
        one.last = one.first + std::max(1, api->xPhraseSize(fts, one.phrase)) - 1;
        if (rc == SQLITE_OK && column == 0)
            found.push_back(one);
    }
    Reading reading;
    reading.start = windowStart(found, pageWords);
    if (rc == SQLITE_OK && text) {
        rc = api->xTokenize(fts, text, size, &reading, &readWord);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    if (reading.shown.empty()) {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    }
    // Each word found is marked, a phrase's words as one.
    std::vector<int> markedBy(reading.shown.size(), -1);
    for (size_t i = 0; i < found.size(); ++i)
        for (int word = std::max(found[i].first, reading.start);
             word <= found[i].last && word - reading.start < int(markedBy.size()); ++word)
            if (markedBy[size_t(word - reading.start)] < 0)
                markedBy[size_t(word - reading.start)] = int(i);
    std::string shown;
    if (reading.start > 0)
        shown += ellipsis;
    for (size_t word = 0; word < reading.shown.size(); ++word) {
        const auto [begin, end] = reading.shown[word];
        if (word > 0) // what lies between the words
            shown.append(text + reading.shown[word - 1].second, size_t(begin - reading.shown[word - 1].second));
        const int by = markedBy[word];
        if (by >= 0 && (word == 0 || markedBy[word - 1] != by))
            shown += markStart;
        shown.append(text + begin, size_t(end - begin));
        if (by >= 0 && (word + 1 == markedBy.size() || markedBy[word + 1] != by))
            shown += markEnd;
    }
    if (reading.start + int(reading.shown.size()) < pageWords)
        shown += ellipsis;
    sqlite3_result_text(context, shown.data(), int(shown.size()), SQLITE_TRANSIENT);
}

} // namespace PageSnippet
