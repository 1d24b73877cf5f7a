#include "app/FileListBox.h"

#include "host/FileNames.h"

#include <QKeyEvent>
#include <QStringListModel>

#include <algorithm>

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

void FileListBox::setPictures(const PictureList &names)
{
    // Shown readably; the names themselves, every byte intact, stay with the caller.
    QStringList shown;
    shown.reserve(names.size());
    for (const QString &name : names) {
        // Most names are shown as they are: those share the name's text, without a copy.
        const bool plain = std::none_of(name.cbegin(), name.cend(), [](QChar c) {
            return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
        });
        shown.append(plain ? name : host::displayFileName(name));
    }
    m_model->setStringList(shown);
}

qsizetype FileListBox::count() const
{
    return m_model->rowCount();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        emit nameSelected();
}
