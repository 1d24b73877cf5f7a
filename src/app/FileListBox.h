#pragma once

#include "shared/PictureList.h"

#include <QListView>

class QStringListModel;

// The list of the GIF pictures in one folder, read anew whenever the folder is set. A name
// that is not UTF-8 is shown with its undecodable bytes as \xHH; names() keeps its bytes.
class FileListBox : public QListView
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);

    // Shows the pictures of folder. When the folder cannot be read the list keeps what it
    // showed and the reason is returned; empty text means it worked.
    QString setFolder(const QString &folder);
    [[nodiscard]] QString folder() const;
    [[nodiscard]] const PictureList &names() const;
    [[nodiscard]] qsizetype count() const;

signals:
    void nameSelected();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringListModel *m_model;
    PictureList m_names;
    QString m_folder;
};
