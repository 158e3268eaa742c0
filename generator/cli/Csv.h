#pragma once

#include <QList>
#include <QStringList>

namespace pagewright {

struct CsvRecord {
    int line = 0; // the line the record starts on, from 1
    QStringList fields;
};

// Comma-separated values as RFC 4180 writes them: a field in double quotes
// may hold commas, line breaks and "" for a quote; records end with CR LF, LF
// or CR. Empty lines, and lines of blanks only, are skipped. `separator`
// takes the comma's place (a semicolon, as some spreadsheets save). Returns false, with the reason in error,
// when a quoted field is not closed or text follows its closing quote.
bool parseCsv(const QString &text, QList<CsvRecord> &records, QString &error, QChar separator = QLatin1Char(','));

} // namespace pagewright
