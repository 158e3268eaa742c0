#pragma once

// What the index's source files share: its layout, SQLite statements, and
// how errors are told apart. Not for use outside the index.

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>

#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcIndex)

namespace IndexDatabase {

// 3: our own tokenizer (accents of every script, CJK by character), a
// prefix index, 24 bits of page numbers.
inline constexpr int layoutVersion = 3;
// The mark in the file's header that says it is one of our indexes: a file
// without it is never changed, only replaced.
inline constexpr qint32 applicationId = 0x43765049;
// files.damaged: why a file has no pages in the index.
inline constexpr int damagedUnreadable = 1;
inline constexpr int damagedTooSlow = 2;
inline constexpr int damagedLocked = 3;
// (files.cut: 1 when the book has more pages than maxPages, the rest unread.)
// A page's row id: the file's id above, the page number in the low bits.
inline constexpr int pageBits = 24;
inline constexpr int maxPages = (1 << pageBits) - 1;
inline constexpr int busyWait = 10000; // ms another process may hold the write lock

inline QString tr(const char *text)
{
    return QCoreApplication::translate("PackageIndex", text);
}

// One prepared statement, finalised when it goes.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int rc() const { return m_rc; }
    void bind(int column, qint64 value) { sqlite3_bind_int64(m_statement, column, value); }
    void bind(int column, const QString &value)
    {
        const QByteArray text = value.toUtf8();
        sqlite3_bind_text(m_statement, column, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return m_rc = m_statement ? sqlite3_step(m_statement) : m_rc; }
    void reset() { sqlite3_reset(m_statement); }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_rc = SQLITE_OK;
};

inline bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace IndexDatabase
