#pragma once

#include "ui_frmML.h"
#include "windows/PageWindow.h"

// "Pagewright - Html Code Order Link": a payment service's order button code
// stands where the order button would be.
class frmML : public pagewright::PageWindow, public Ui_frmML
{
    Q_OBJECT
public:
    explicit frmML(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    QString orderText() const override;

private slots:
    void Command1_Click();
    void Label11_Click();
};
