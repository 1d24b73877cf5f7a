#include "app/DirListBox.h"

#include "setup/PictureFolder.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace app {

// Folders go by lossless paths through the host: Qt's would turn a name not in UTF-8 into another.
namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// Indents each entry by its depth, its name without spaces for type-ahead and screen readers.
class IndentingDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int indent(const QModelIndex &index, const QStyleOptionViewItem &option)
    {
        return index.data(DepthRole).toInt() * option.fontMetrics.horizontalAdvance(u' ') * 2;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + indent(index, option));
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index, option), 0);
    }
};

} // namespace

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
    // Made here, before the first folder is read: loading them takes a while.
    , m_openIcon(style()->standardIcon(QStyle::SP_DirOpenIcon))
    , m_closedIcon(style()->standardIcon(QStyle::SP_DirClosedIcon))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentingDelegate(this));
    connect(this, &QListWidget::itemClicked, this, &DirListBox::entrySelected);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { setPath(item->data(PathRole).toString()); });
}

void DirListBox::setPath(const QString &folder)
{
    Q_ASSERT(m_host);
    const QString cleaned = setup::folderToOpen(folder, *m_host);
    if (cleaned.isEmpty()) {
        if (m_path.isEmpty()) {
            m_path = shared::homeFolder();
            list(m_path, m_host->files.listFolder(m_path));
        }
        return;
    }
    if (cleaned == m_path)
        return;
    m_path = cleaned;
    // Handed on, not kept: a big folder's names are many.
    const shared::Result<host::FolderListing> entries = m_host->files.listFolder(m_path);
    list(m_path, entries);
    emit pathChanged(entries);
}

QString DirListBox::entryPath(int index) const
{
    const QListWidgetItem *entry = item(index);
    return entry ? entry->data(PathRole).toString() : QString();
}

void DirListBox::list(const QString &folder, const shared::Result<host::FolderListing> &entries)
{
    clear();

    auto add = [this](const QIcon &icon, int depth, const QString &name, const QString &path) {
        auto *entry = new QListWidgetItem(icon, shared::displayFileName(name), this);
        entry->setData(PathRole, path);
        entry->setData(DepthRole, depth);
        // What the indentation shows; the root is level 1.
        entry->setData(Qt::AccessibleDescriptionRole,
                       QStringLiteral("Folder, level %1").arg(depth + 1));
    };

    // The chain from the root down to folder, which is absolute and clean.
    add(m_openIcon, 0, QStringLiteral("/"), QStringLiteral("/"));
    int depth = 1;
    QString ancestor;
    for (const QString &name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        ancestor += QLatin1Char('/') + name;
        add(m_openIcon, depth++, name, ancestor);
    }
    const int current = count() - 1;

    const QString base = setup::withTrailingSeparator(folder);
    for (const QString &child : setup::subFoldersIn(entries.value()))
        add(m_closedIcon, depth, child, base + child);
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

} // namespace app
