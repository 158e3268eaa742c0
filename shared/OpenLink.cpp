#include "OpenLink.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace corvane {

namespace {

void tellCannotOpen(QWidget *owner, const QString &address, const QString &why)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Cannot open the address"),
                    QObject::tr("This system has no program that opens this address%1. You can copy it and open "
                                "it by hand:\n\n%2")
                        .arg(why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why), address),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("openLinkFailed"));
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

// On an X11 or Wayland desktop Qt hands addresses to xdg-open and forgets
// it; xdg-open then fails on a desktop without a browser set ("no method
// available") and nobody hears of it. Run it here instead, and tell its
// failure. Empty when the desktop has no xdg-open or is no X11/Wayland one.
QString xdgOpen()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

void openWithXdgOpen(QWidget *owner, const QString &program, const QString &address, const QUrl &url)
{
    auto *process = new QProcess(qApp);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QPointer<QWidget> window = owner;
    const auto fail = [process, window, address](const QString &why) {
        process->deleteLater();
        tellCannotOpen(window, address, why);
    };
    QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0) {
            process->deleteLater();
            return;
        }
        // xdg-open's last line says why ("no method available for opening ...").
        QString said = QString::fromLocal8Bit(process->readAll()).trimmed().section(QLatin1Char('\n'), -1).trimmed();
        if (said.size() > 200)
            said = said.left(200) + QChar(0x2026);
        fail(said.isEmpty() ? QObject::tr("xdg-open ended with code %1").arg(code)
                            : QObject::tr("xdg-open: %1").arg(said));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [fail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QObject::tr("xdg-open could not be started"));
    });
    process->start(program, {url.toString(QUrl::FullyEncoded)});
}

} // namespace

bool OpenLink(QWidget *owner, const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (const QString program = xdgOpen(); !program.isEmpty() && url.isValid()) {
        openWithXdgOpen(owner, program, address, url);
        return true;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    tellCannotOpen(owner, address, QString());
    return false;
}

} // namespace corvane
