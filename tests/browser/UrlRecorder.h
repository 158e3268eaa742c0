#pragma once
// Stands in for the system's web browser, mail program and file viewer: every
// address QDesktopServices is asked to open for the schemes it handles is
// recorded, and nothing is opened.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

    ~UrlRecorder() override { uninstall(); }

    // Handles these schemes until uninstall() or the recorder's end.
    void install(const QStringList &schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                               QStringLiteral("about")})
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
        m_schemes += schemes;
    }
    void uninstall()
    {
        for (const QString &scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
        m_schemes.clear();
    }

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    QStringList m_schemes;
};
