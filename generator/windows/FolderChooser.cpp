#include "windows/FolderChooser.h"

#include "windows/PageMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QInputDialog>
#include <QStorageInfo>

#include <algorithm>

namespace {

// The folder a drive is entered at: the process's current folder when it lies
// on that drive, else the drive's root.
QString driveCurrentFolder(const QString &root)
{
    // With the process in D:/work, entering D:/ gives D:/work, while entering C:/ gives C:/
    // itself.
    const QString current = QDir::currentPath();
    return QStorageInfo(current).rootPath() == root ? current : root;
}

// The folder the chooser opens at: the page window's folder, or the nearest
// folder above it that exists, or the home folder.
QString startFolder(const QString &field)
{
    // If only /home/ann exists, /home/ann/x/y is cut to /home/ann/x and then to /home/ann. An
    // empty field skips the loop and ends at the home folder.
    QString folder = QDir::cleanPath(QDir::fromNativeSeparators(field));
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        // The path of a root is the root itself, so a drive that is missing would keep the loop
        // going for ever without this stop.
        if (up == folder)
            break;
        folder = up;
    }
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

} // namespace

FolderChooser::FolderChooser(QWidget *owner, QLineEdit *folderField, const QString &name)
    : FixedDialog(owner, EscapeCloses), m_folderField(folderField)
{
    setObjectName(name); // before setupUi, which names only a nameless window
    setupUi(this);
    finishForm();

    const QString start = startFolder(folderField->text());
    // The drive box is set to the drive of the start folder, so that both controls agree from the
    // beginning.
    fillDrives(QStorageInfo(start).rootPath());
    Dir1->setPath(start);
    // No signal is connected yet, so the first path has to be written here by hand.
    Text1->setText(QDir::toNativeSeparators(Dir1->highlightedPath()));

    connect(Drive1, &QComboBox::currentIndexChanged, this, &FolderChooser::Drive1_Change);
    connect(Dir1, &FolderList::highlightedPathChanged, this, &FolderChooser::Dir1_Change);
    connect(Command1, &QPushButton::clicked, this, &FolderChooser::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FolderChooser::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FolderChooser::Command3_Click);
}

void FolderChooser::fillDrives(const QString &currentDrive)
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // Several volumes can report the same root, and each root is offered once. Roots that are
        // not folders at the moment are left out.
        if (!roots.contains(root) && QFileInfo(root).isDir())
            roots << root;
    }
    // Puts "/" first and sorts the rest without regard to case: /mnt/b, /, /Media becomes /,
    // /Media, /mnt/b. Drive roots such as C:/ are longer than one character, so they are simply
    // sorted by name.
    std::sort(roots.begin(), roots.end(), [](const QString &a, const QString &b) {
        const bool aTop = QDir(a).isRoot() && a.size() == 1, bTop = QDir(b).isRoot() && b.size() == 1;
        if (aTop != bTop)
            return aTop;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &root : roots)
        Drive1->addItem(QDir::toNativeSeparators(root), root);
    // findData() gives -1 for a drive that is not in the list; the first entry is chosen then.
    Drive1->setCurrentIndex(std::max(0, Drive1->findData(currentDrive)));
}

void FolderChooser::Drive1_Change()
{
    // A drive that is not ready leaves the folder list where it was.
    Dir1->setPath(driveCurrentFolder(Drive1->currentData().toString()));
}

void FolderChooser::Dir1_Change(const QString &highlighted)
{
    Text1->setText(QDir::toNativeSeparators(highlighted));
}

void FolderChooser::Command1_Click()
{
    // A typed or pasted folder must be there.
    const QString typed = Text1->text().trimmed();
    if (!QFileInfo(QDir::fromNativeSeparators(typed)).isDir()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error!"),
                        QStringLiteral("The folder\n%1\ndoes not exist. Type or choose a folder that is there.")
                            .arg(pagewright::shownName(typed, 4096)),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        Text1->setFocus();
        return;
    }
    m_folderField->setText(QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(typed))));
    close();
}

void FolderChooser::Command2_Click()
{
    close();
}

void FolderChooser::Command3_Click()
{
    // The new folder goes into the highlighted folder, which may be a subfolder that has not been
    // opened in the list.
    const QString parent = QDir::fromNativeSeparators(Text1->text());
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("newFolder"));
    ask.setWindowTitle(QStringLiteral("New Folder"));
    ask.setLabelText(QStringLiteral("Name of the new folder in %1:").arg(pagewright::shownName(Text1->text(), 60)));
    // A name not yet taken, as file managers offer.
    QString offered = QStringLiteral("New Folder");
    // With "New Folder" and "New Folder 2" present, "New Folder 3" is offered. The limit keeps the
    // search short; a name that is still taken is caught by the checks below.
    for (int n = 2; QFileInfo::exists(QDir(parent).filePath(offered)) && n < 1000; ++n)
        offered = QStringLiteral("New Folder %1").arg(n);
    ask.setTextValue(offered);
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString name = ask.textValue().trimmed();
    const QDir dir(parent);
    QString reason;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        reason = QStringLiteral("Please give the new folder a name.");
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        reason = QStringLiteral("A folder name must not contain / or \\.");
    else if (QFileInfo(dir.filePath(name)).exists() || QFileInfo(dir.filePath(name)).isSymLink())
        reason = QStringLiteral("\"%1\" is already there. Choose another name.").arg(pagewright::shownName(name));
    else if (!dir.mkdir(name))
        reason = QStringLiteral("The folder \"%1\" could not be made in %2.")
                     .arg(pagewright::shownName(name), pagewright::shownName(Text1->text(), 4096));
    if (!reason.isEmpty()) {
        pagewright::showMessage(this, {pagewright::Message::Error, QStringLiteral("Error!"), reason});
        return;
    }
    // Opening the new folder also announces it as the highlight, which brings its path into Text1.
    Dir1->setPath(dir.filePath(name));
    // The next step is OK: Enter takes it.
    Command1->setFocus();
}
