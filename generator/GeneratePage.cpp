#include "GeneratePage.h"

#include <QDir>
#include <QMessageBox>

namespace pagewright {

bool generatePage(QWidget *owner, const PageRequest &request)
{
    const QString error = QStringLiteral("Error!");
    if (request.order.isEmpty() || request.email.isEmpty() || request.pageName.isEmpty()) {
        QMessageBox::critical(owner, error, QStringLiteral("Please complete all fields!"));
        return false;
    }
    if (const QString problem = pageNameProblem(request.pageName); !problem.isEmpty()) {
        QMessageBox::critical(owner, error, problem);
        return false;
    }

    const QString path = pagePath(request.folder, request.pageName);
    const QString reason = writePage(path, assemblePage(request.kind, request.order, request.email));
    if (!reason.isEmpty()) {
        QMessageBox::critical(owner, error,
                              QStringLiteral("The sales page could not be written to the file\n%1\n\n%2")
                                  .arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    QMessageBox::information(owner, QStringLiteral("Done!"), QStringLiteral("Sales Page Created Successfully!"));
    return true;
}

} // namespace pagewright
