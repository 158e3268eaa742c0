#pragma once

#include "FixedDialog.h"
#include "Licences.h"
#include "ui_frmLicences.h"

// The third-party components a program uses, with their versions and
// licences; the licence texts of the one chosen below the list.
class frmLicences : public corvane::FixedDialog, public Ui_frmLicences
{
    Q_OBJECT
public:
    // `program` as the list names it ("packview", "pagewright"); `versions`
    // fills in the versions the list leaves to the running program.
    frmLicences(const QString &program, const QHash<QString, QString> &versions, QWidget *opener = nullptr);

private slots:
    void lstComponents_CurrentRowChanged(int row);

private:
    QList<corvane::licences::Component> m_components;
    QString m_folder;
};
