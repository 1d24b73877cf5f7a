#include "app/FileListBox.h"

#include <QAbstractListModel>
#include <QKeyEvent>

namespace app {

// The names as shown, made only for the rows the view asks for: no second list of a big folder.
class PictureNamesModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(const shared::PictureList &names)
    {
        beginResetModel();
        m_names = names; // shared with the caller's list, not copied
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_names.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_names.size()
            || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return shared::displayFileName(m_names.name(index.row()));
    }

private:
    shared::PictureList m_names;
};

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
{
    setModel(new PictureNamesModel(this));
    setUniformItemSizes(true); // thousands of names lay out at once
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListView::clicked, this, &FileListBox::nameSelected);
}

void FileListBox::setPictures(const shared::PictureList &names)
{
    static_cast<PictureNamesModel *>(model())->setNames(names);
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        emit nameSelected();
}

} // namespace app
