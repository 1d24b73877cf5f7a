#include "app/FileListBox.h"

#include "host/FileNames.h"
#include "setup/PictureFolder.h"

#include <QKeyEvent>
#include <QStringListModel>

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new QStringListModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true); // thousands of names lay out at once
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListView::clicked, this, &FileListBox::nameSelected);
}

QString FileListBox::setFolder(const QString &folder)
{
    setup::PictureListing listing = setup::listPictures(folder);
    if (!listing.ok())
        return listing.error;
    m_folder = folder;
    m_names = std::move(listing.names);
    // Shown readably; the names themselves, every byte intact, go to the build.
    QStringList shown;
    shown.reserve(m_names.size());
    for (const QString &name : m_names)
        shown.append(host::displayFileName(name));
    m_model->setStringList(shown);
    return {};
}

QString FileListBox::folder() const
{
    return m_folder;
}

const PictureList &FileListBox::names() const
{
    return m_names;
}

qsizetype FileListBox::count() const
{
    return m_names.size();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        emit nameSelected();
}
