#include "app/DirListBox.h"

#include "host/Disk.h"
#include "host/FileNames.h"
#include "setup/PictureFolder.h"

#include <QDir>
#include <QKeyEvent>

#include <cerrno>
#include <unistd.h>

// Folders are listed and opened by their lossless paths (host/FileNames.h) with the disk's
// own calls: Qt's file classes would turn a name that is not UTF-8 into another name.
namespace {

constexpr int PathRole = Qt::UserRole;

QString homeFolder()
{
    const QString home = host::decodeFileName(qgetenv("HOME"));
    return home.startsWith(QLatin1Char('/')) ? home : QDir::homePath();
}

QString absoluteCleanPath(const QString &folder)
{
    if (folder.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(folder);
    QByteArray current(4096, '\0');
    while (!::getcwd(current.data(), size_t(current.size()))) {
        if (errno != ERANGE)
            return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + folder);
        current.resize(current.size() * 2);
    }
    return QDir::cleanPath(host::decodeFileName(current.constData()) + QLatin1Char('/') + folder);
}

} // namespace

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, &DirListBox::entrySelected);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { setPath(item->data(PathRole).toString()); });
}

QString DirListBox::path() const
{
    return m_path;
}

void DirListBox::setPath(const QString &folder)
{
    if (folder.isEmpty() || !host::isDirectory(folder)) {
        if (m_path.isEmpty()) {
            m_path = homeFolder();
            list(m_path);
        }
        return;
    }
    const QString cleaned = absoluteCleanPath(folder);
    if (cleaned == m_path)
        return;
    m_path = cleaned;
    list(m_path);
    emit pathChanged();
}

int DirListBox::selectedIndex() const
{
    return currentRow();
}

QString DirListBox::entryPath(int index) const
{
    const QListWidgetItem *entry = item(index);
    return entry ? entry->data(PathRole).toString() : QString();
}

void DirListBox::list(const QString &folder)
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    auto add = [this](const QIcon &icon, qsizetype depth, const QString &name, const QString &path) {
        auto *entry = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' '))
                                              + host::displayFileName(name), this);
        entry->setData(PathRole, path);
    };

    // The chain from the root down to folder, which is absolute and clean.
    add(open, 0, QStringLiteral("/"), QStringLiteral("/"));
    qsizetype depth = 1;
    QString ancestor;
    for (const QString &name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        ancestor += QLatin1Char('/') + name;
        add(open, depth++, name, ancestor);
    }
    const int current = count() - 1;

    // Its visible sub-folders, links to folders included.
    const QString base = setup::withTrailingSeparator(folder);
    QStringList children;
    host::forEachEntry(folder, [&](const char *rawName, host::EntryType type) {
        if (rawName[0] == '.')
            return;
        const QString name = host::decodeFileName(rawName);
        if (type == host::EntryType::Directory
            || ((type == host::EntryType::Link || type == host::EntryType::Unknown)
                && host::isDirectory(base + name))) {
            children.append(name);
        }
    });
    setup::sortNaturally(children);
    for (const QString &child : children)
        add(closed, depth, child, base + child);
    setCurrentRow(current);
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        setPath(entryPath(currentRow()));
        return;
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before)
        emit entrySelected();
}
