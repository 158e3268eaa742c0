#include "frmLicences.h"

#include "ProgramFolder.h"

#include <QHeaderView>

using namespace corvane::licences;

frmLicences::frmLicences(const QString &program, const QHash<QString, QString> &versions, QWidget *opener)
    : FixedDialog(opener, EscapeCloses | OverOpener)
    , m_folder(corvane::programFolder())
{
    setupUi(this);
    finishForm();
    const List list = load(m_folder);
    m_components = forProgram(list.components, program, versions);
    for (const Component &component : std::as_const(m_components)) {
        auto *item = new QTreeWidgetItem(lstComponents, {component.name, component.version, component.licence});
        item->setToolTip(2, component.licence);
    }
    lstComponents->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstComponents->header()->setStretchLastSection(false);
    lstComponents->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lstComponents->header()->setSectionResizeMode(2, QHeaderView::Interactive);
    lstComponents->setColumnWidth(2, 200);

    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    connect(lstComponents, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { lstComponents_CurrentRowChanged(lstComponents->indexOfTopLevelItem(item)); });
    if (!list.error.isEmpty()) {
        txtLicence->setPlainText(QStringLiteral("The list of components could not be read: %1").arg(list.error));
    } else if (!m_components.isEmpty()) {
        lstComponents->setCurrentItem(lstComponents->topLevelItem(0));
    }
    lstComponents->setFocus();
}

void frmLicences::lstComponents_CurrentRowChanged(int row)
{
    if (row < 0 || row >= m_components.size())
        return;
    const Component &component = m_components.at(row);
    QString text = QStringLiteral("%1 %2\nLicence: %3\n").arg(component.name, component.version, component.licence);
    if (!component.about.isEmpty())
        text += QLatin1Char('\n') + component.about + QLatin1Char('\n');
    text += QLatin1Char('\n') + texts(component, m_folder);
    txtLicence->setPlainText(text);
    txtLicence->moveCursor(QTextCursor::Start);
}
