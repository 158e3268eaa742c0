/*
 * Turns a PageRequest into a written page and reports one message, whatever the outcome. The
 * window overload only supplies a reporter that opens message boxes.
 */
#include "GeneratePage.h"

#include <QDir>
#include <QMessageBox>

namespace pagewright {

bool generatePage(const PageRequest &request, const Reporter &report)
{
    const QString error = QStringLiteral("Error!");
    const bool single = request.kind == OrderKind::SingleUrl;
    // Order code keeps its line breaks, since it may be HTML of several lines.
    const QString order = single ? withoutLineBreaks(request.order) : request.order;
    const QString email = withoutLineBreaks(request.email);
    const QString pageName = withoutLineBreaks(request.pageName);
    // Tested after the line breaks are gone, so a field holding nothing else counts as empty.
    if (order.isEmpty() || email.isEmpty() || pageName.isEmpty()) {
        report({Message::Error, error, QStringLiteral("Please complete all fields!")});
        return false;
    }
    if (const QString problem = pageNameProblem(pageName); !problem.isEmpty()) {
        report({Message::Error, error, problem});
        return false;
    }

    const QString path = pagePath(request.folder, pageName);
    const QString reason = writePage(path, assemblePage(request.kind, order, email));
    // writePage returns the reason for a failure, and an empty string on success.
    if (!reason.isEmpty()) {
        report({Message::Error, error,
                QStringLiteral("The sales page could not be written to the file\n%1\n\n%2")
                    .arg(shownName(QDir::toNativeSeparators(path), 4096), reason)});
        return false;
    }
    report({Message::Information, QStringLiteral("Done!"), QStringLiteral("Sales Page Created Successfully!")});
    return true;
}

bool generatePage(QWidget *owner, const PageRequest &request)
{
    return generatePage(request, [owner](const Message &message) { showMessage(owner, message); });
}

void showMessage(QWidget *owner, const Message &message)
{
    QMessageBox box(message.kind == Message::Error ? QMessageBox::Critical : QMessageBox::Information,
                    message.title, message.text, QMessageBox::Ok, owner);
    // Messages quote typed page names and paths; left to guess, the box could render them as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace pagewright
