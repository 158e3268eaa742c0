#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The third-party components a program uses, from the list in licences/ of
// the program folder (shared/licences/components.txt in the source): shown by
// the Licences window and by --licences.
namespace corvane::licences {

struct Component {
    QString name;
    QStringList programs;
    QStringList libraries;
    QString version;
    QString licence;
    QStringList texts;
    QString about;
};

struct List {
    QList<Component> components;
    QString error; // set when the list could not be read; components then hold what came before
};

// Parses the list's text: blocks of "Field: value" lines, a blank line between
// blocks, a line beginning with a blank continuing the field above, "#" lines
// ignored. A block without Component or Licence, or a line of no field, is an
// error that names its line.
List parse(const QString &text);

// The components `program` uses, their versions filled in from `versions`
// ("{qt}" becomes versions["qt"]; a token without a value becomes "unknown").
QList<Component> forProgram(const QList<Component> &all, const QString &program,
                            const QHash<QString, QString> &versions);

// Reads the list from `folder`/licences/components.txt.
List load(const QString &folder);

// The licence texts of a component, each headed by the file it came from;
// a name without a folder is read from `folder`/licences. A file that cannot
// be read is named with the reason.
QString texts(const Component &component, const QString &folder);

// One paragraph a component: name, version, licence, where the texts are.
QString summary(const QList<Component> &components, const QString &folder);

} // namespace corvane::licences
