// Pasting a long text into the main window's address and search boxes: how
// long the window is held, what the box keeps, and what the status bar says.
// Usage: pastebench [characters] [address-box limit to try instead of the
// shipped one]. Default: 3 MB of address-like text.
#include "BrowserControl.h"
#include "frmMain.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include <cstdio>

namespace {

// A browser that shows nothing: the bench measures the boxes alone.
class NoBrowser : public BrowserControl
{
public:
    bool Navigate(const QString &) override { return true; }
    bool GoBack() override { return false; }
    bool GoForward() override { return false; }
    bool Stop() override { return true; }
    bool Refresh() override { return true; }
    bool SetZoomLevel(int) override { return true; }
    bool Print() override { return false; }
    bool PageSetup() override { return false; }
    QString LocationURL() const override { return {}; }
    void SetFocus() override {}
    QWidget *widget() override { return &m_widget; }
    void Find(const QString &, bool, std::function<void(FindResult)> done) override { done({}); }

private:
    QWidget m_widget;
};

double pasteInto(QLineEdit *box)
{
    box->setFocus();
    box->clear();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const qsizetype size = argc > 1 ? QByteArray(argv[1]).toLongLong() : 3 * 1000 * 1000;
    frmMain window(std::make_unique<NoBrowser>());
    window.show();
    if (argc > 2)
        window.UrlBox->setMaxLength(QByteArray(argv[2]).toInt());
    QString text = QStringLiteral("https://www.example.com/?q=");
    while (text.size() < size)
        text += QStringLiteral("abcdefghij");
    text.truncate(size);
    QGuiApplication::clipboard()->setText(text);

    const double address = pasteInto(window.UrlBox);
    std::printf("address box: %lld characters pasted in %.0f ms, %lld kept (limit %d); status: \"%s\"\n",
                static_cast<long long>(size), address, static_cast<long long>(window.UrlBox->text().size()),
                window.UrlBox->maxLength(), qPrintable(window.StatusBar1->currentMessage()));
    const double search = pasteInto(window.SearchTerms);
    std::printf("search box: %lld characters pasted in %.0f ms, %lld kept (limit %d)\n", static_cast<long long>(size),
                search, static_cast<long long>(window.SearchTerms->text().size()), window.SearchTerms->maxLength());
    return 0;
}
