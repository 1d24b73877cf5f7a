#pragma once

#include "shared/PictureList.h"

#include <QListView>

namespace app {

// Shows the picture list it is handed, never reading the disk; undecodable bytes as \xHH.
class FileListBox : public QListView
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);
    void setPictures(const shared::PictureList &names);

signals:
    void nameSelected();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace app
