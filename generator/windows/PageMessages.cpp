#include "windows/PageMessages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace pagewright {

bool generatePage(QWidget *owner, const PageRequest &request)
{
    PageGenerator generator([owner](const Message &message) { showMessage(owner, message); },
                            [owner](const QString &problem) {
                                QMessageBox box(QMessageBox::Warning, QStringLiteral("Please check!"),
                                                problem + QLatin1String("\n\nWrite the page anyway?"),
                                                QMessageBox::Yes | QMessageBox::No, owner);
                                box.setDefaultButton(QMessageBox::No);
                                box.setTextFormat(Qt::PlainText);
                                return box.exec() == QMessageBox::Yes;
                            },
                            Durability::Flushed,
                            [owner](const QString &path, bool ours) {
                                const QString question = ours
                                    ? QStringLiteral("The folder already holds the file\n%1\n\n"
                                                     "Replace it with the new page?")
                                    : QStringLiteral("The folder already holds the file\n%1\nwhich pagewright did "
                                                     "not write.\n\nReplace it with the new page?");
                                QMessageBox box(QMessageBox::Question, QStringLiteral("Replace the page?"),
                                                wrapLongWords(question.arg(shownName(QDir::toNativeSeparators(path), 4096))),
                                                QMessageBox::Yes | QMessageBox::No, owner);
                                box.setDefaultButton(QMessageBox::No);
                                box.setTextFormat(Qt::PlainText);
                                return box.exec() == QMessageBox::Yes;
                            });
    return generator.generate(request);
}

QString wrapLongWords(const QString &text, qsizetype width)
{
    // A zero-width space lets the label break a long name or path where it must.
    QString out;
    // Room for the text and one break per full width, such as 130 + 2 characters for 130 at width
    // 60. The width must not be zero.
    out.reserve(text.size() + text.size() / width);
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        // In 130 characters without a blank, breaks go in before the 61st and the 121st. The
        // character after a break is already the first of the next run, hence 1 and not 0.
        if (run > width) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

void showMessage(QWidget *owner, const Message &message)
{
    QMessageBox box(message.kind == Message::Error ? QMessageBox::Critical : QMessageBox::Information,
                    message.title, wrapLongWords(message.text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton *openPage = nullptr, *openFolder = nullptr;
    if (!message.page.isEmpty()) {
        openPage = box.addButton(QStringLiteral("Open Page"), QMessageBox::ActionRole);
        openFolder = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
        // The added buttons must not take over Enter, which should just dismiss the message.
        box.setDefaultButton(QMessageBox::Ok);
    }
    box.exec();
    // Without a page both pointers stay null and neither branch runs. The folder is derived from
    // the page's absolute path.
    if (openPage && box.clickedButton() == openPage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(message.page));
    else if (openFolder && box.clickedButton() == openFolder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(message.page).absolutePath()));
}

} // namespace pagewright
