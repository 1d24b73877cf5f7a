#pragma once

#include "shared/PictureList.h"

#include <QListView>

namespace app {

class PictureNamesModel;

// Shows the picture list it is handed; it never reads the disk. A name that is not UTF-8 is
// shown with its undecodable bytes as \xHH.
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

private:
    PictureNamesModel *m_model;
};

} // namespace app
