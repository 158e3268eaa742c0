// The floor for pagewright's command line: the least a program that links Qt
// Core does to write one file, started as pagewright's command line starts
// (an application object, its arguments as a string list).
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    QFile source(arguments.at(1));
    QFile copy(arguments.at(2));
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return 1;
    return copy.write(source.readAll()) == source.size() ? 0 : 1;
}
