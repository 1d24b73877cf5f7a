#include "app/DirListBox.h"

#include "setup/PictureFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

namespace {
constexpr int PathRole = Qt::UserRole;
}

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
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) {
        if (m_path.isEmpty()) {
            m_path = QDir::homePath();
            list(m_path);
        }
        return;
    }
    const QString cleaned = QDir::cleanPath(info.absoluteFilePath());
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

    QStringList chain;
    for (QDir dir(folder);; ) {
        chain.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    qsizetype depth = 0;
    for (const QString &ancestor : chain) {
        const QString name = ancestor == QLatin1String("/") ? ancestor : QFileInfo(ancestor).fileName();
        auto *entry = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        entry->setData(PathRole, ancestor);
        ++depth;
    }
    const int current = count() - 1;

    QStringList children = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    setup::sortNaturally(children);
    const QString base = setup::withTrailingSeparator(folder);
    for (const QString &child : children) {
        auto *entry = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + child, this);
        entry->setData(PathRole, base + child);
    }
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
