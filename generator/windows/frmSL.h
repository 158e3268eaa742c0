#pragma once

#include "ui_frmSL.h"
#include "windows/PageWindow.h"

// "Pagewright - Single URL Order Link": the order button links to one address.
class frmSL : public pagewright::PageWindow, public Ui_frmSL
{
    Q_OBJECT
public:
    explicit frmSL(QWidget *parent = nullptr);

protected:
    QString orderText() const override;

private slots:
    void Command1_Click();
};
