#include "Licences.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace corvane::licences {

namespace {

// A list larger than this is not the one the package ships.
constexpr qint64 kMaxListBytes = 1 << 20;
constexpr qint64 kMaxTextBytes = 4 << 20;

QString textPath(const QString &name, const QString &folder)
{
    if (name.contains(QLatin1Char('/')))
        return name;
    return QDir(folder).filePath(QStringLiteral("licences/") + name);
}

bool readText(const QString &path, qint64 limit, QString &text, QString &reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    if (file.size() > limit) {
        reason = QStringLiteral("larger than %1 bytes").arg(limit);
        return false;
    }
    text = QString::fromUtf8(file.read(limit));
    return true;
}

} // namespace

List parse(const QString &text)
{
    static const QStringList known = {QStringLiteral("Component"), QStringLiteral("Programs"),
                                      QStringLiteral("Libraries"), QStringLiteral("Version"),
                                      QStringLiteral("Licence"),   QStringLiteral("Texts"),
                                      QStringLiteral("About")};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    List list;
    QHash<QString, QString> block; // field -> value, continuation lines joined
    QString last;                   // the field a continuation line adds to
    int blockStart = 0;
    const auto finish = [&] {
        if (block.isEmpty())
            return true;
        Component c;
        c.name = block.value(QStringLiteral("Component"));
        c.programs = block.value(QStringLiteral("Programs")).split(blanks, Qt::SkipEmptyParts);
        c.libraries = block.value(QStringLiteral("Libraries")).split(blanks, Qt::SkipEmptyParts);
        c.version = block.value(QStringLiteral("Version"));
        c.licence = block.value(QStringLiteral("Licence"));
        c.texts = block.value(QStringLiteral("Texts")).split(blanks, Qt::SkipEmptyParts);
        c.about = block.value(QStringLiteral("About"));
        block.clear();
        last.clear();
        if (c.name.isEmpty() || c.licence.isEmpty()) {
            list.error = QStringLiteral("line %1: a component without Component or Licence").arg(blockStart);
            return false;
        }
        list.components << c;
        return true;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int number = i + 1;
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.trimmed().isEmpty()) {
            if (!finish())
                return list;
            continue;
        }
        if (line.at(0).isSpace()) {
            if (last.isEmpty()) {
                list.error = QStringLiteral("line %1: a continuation without a field above it").arg(number);
                return list;
            }
            QString &value = block[last];
            value += (value.isEmpty() ? QString() : QStringLiteral(" ")) + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            list.error = QStringLiteral("line %1: no \"Field: value\"").arg(number);
            return list;
        }
        const QString field = line.left(colon).trimmed();
        if (!known.contains(field)) {
            list.error = QStringLiteral("line %1: unknown field \"%2\"").arg(number).arg(field);
            return list;
        }
        if (block.contains(field)) {
            list.error = QStringLiteral("line %1: \"%2\" twice in one component").arg(number).arg(field);
            return list;
        }
        if (block.isEmpty())
            blockStart = number;
        block.insert(field, line.mid(colon + 1).trimmed());
        last = field;
    }
    finish();
    return list;
}

QList<Component> forProgram(const QList<Component> &all, const QString &program,
                            const QHash<QString, QString> &versions)
{
    static const QRegularExpression token(QStringLiteral("^\\{([a-z]+)\\}$"));
    QList<Component> result;
    for (Component component : all) {
        if (!component.programs.contains(program))
            continue;
        if (const QRegularExpressionMatch match = token.match(component.version); match.hasMatch())
            component.version = versions.value(match.captured(1), QStringLiteral("unknown"));
        result << component;
    }
    return result;
}

List load(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("licences/components.txt"));
    QString text;
    QString reason;
    if (!readText(path, kMaxListBytes, text, reason)) {
        List list;
        list.error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        return list;
    }
    List list = parse(text);
    if (!list.error.isEmpty())
        list.error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + list.error;
    return list;
}

QString texts(const Component &component, const QString &folder)
{
    QStringList parts;
    for (const QString &name : component.texts) {
        const QString path = QDir::toNativeSeparators(textPath(name, folder));
        QString text;
        QString reason;
        if (readText(textPath(name, folder), kMaxTextBytes, text, reason))
            parts << QStringLiteral("==== %1 ====\n\n%2").arg(path, text.trimmed());
        else
            parts << QStringLiteral("==== %1 ====\n\n(This file could not be read: %2.)").arg(path, reason);
    }
    return parts.join(QLatin1String("\n\n"));
}

QString summary(const QList<Component> &components, const QString &folder)
{
    QStringList blocks;
    for (const Component &c : components) {
        QStringList paths;
        for (const QString &name : c.texts)
            paths << QDir::toNativeSeparators(textPath(name, folder));
        QString block = QStringLiteral("%1 %2\n  Licence: %3\n").arg(c.name, c.version, c.licence);
        if (!c.about.isEmpty())
            block += QStringLiteral("  %1\n").arg(c.about);
        if (!paths.isEmpty())
            block += QStringLiteral("  Licence texts: %1\n").arg(paths.join(QLatin1String(", ")));
        blocks << block;
    }
    return blocks.join(QLatin1Char('\n'));
}

} // namespace corvane::licences
