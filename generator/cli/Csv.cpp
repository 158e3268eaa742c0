/*
 * Splits text into records in one forward pass, with no step back. The outer loop takes a record,
 * the next one its fields, and the innermost a quoted field's characters. Records are appended as
 * they end, so those before a fault stay in the list when false is returned.
 */
#include "cli/Csv.h"

#include <algorithm>

namespace pagewright {

bool parseCsv(const QString &text, QList<CsvRecord> &records, QString &error, QChar separator)
{
    const qsizetype n = text.size();
    // Skips a byte order mark, which would otherwise become part of the first column's name.
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    int line = 1;
    const auto isLineEnd = [&](qsizetype at) { return text[at] == u'\r' || text[at] == u'\n'; };
    while (i < n) {
        CsvRecord record{line, {}};
        bool anyQuoted = false;
        for (;;) {
            QString field;
            if (i < n && text[i] == u'"') {
                anyQuoted = true;
                // Kept because `line` moves on inside the quotes, while the error should name
                // where the field began.
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        error = QStringLiteral("line %1: a field in quotes is not closed").arg(opened);
                        return false;
                    }
                    if (text[i] == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // CR LF counts once, at its LF; a lone CR counts by itself.
                    if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= n || text[i + 1] != u'\n')))
                        ++line;
                    field += text[i++];
                }
                if (i < n && text[i] != separator && !isLineEnd(i)) {
                    error = QStringLiteral("line %1: text follows the closing quote of a field").arg(line);
                    return false;
                }
            } else {
                const qsizetype start = i;
                while (i < n && text[i] != separator && !isLineEnd(i))
                    ++i;
                field = text.mid(start, i - start);
            }
            record.fields << field;
            // Going round again after a separator makes "a," two fields, the second empty.
            if (i < n && text[i] == separator) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
        ++line;
        // A spreadsheet's empty rows come as blanks or bare separators.
        const bool blank = std::all_of(record.fields.cbegin(), record.fields.cend(),
                                       [](const QString &field) { return field.trimmed().isEmpty(); });
        // A row holding "" in quotes is kept, though its fields are blank.
        if (anyQuoted || !blank)
            records << record;
    }
    return true;
}

} // namespace pagewright
