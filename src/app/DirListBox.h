#pragma once

#include "host/Host.h"

#include <QIcon>
#include <QListWidget>

#include <optional>

namespace app {

// A directory list: the chain of folders from the root down to the current folder, then
// the current folder's visible sub-folders in natural order. A click on an entry selects
// it; a double click or Enter makes it the current folder.
class DirListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit DirListBox(QWidget *parent = nullptr);

    // The host that lists the folders; given once, before the first setPath().
    void listThrough(host::Host host);

    [[nodiscard]] QString path() const;
    // Makes folder the current one and lists it; pathChanged() runs inside the call when
    // the path actually changes. A folder that does not exist is ignored, except that a
    // list with no current folder yet then shows the home folder, without pathChanged().
    void setPath(const QString &folder);

    [[nodiscard]] int selectedIndex() const;
    [[nodiscard]] QString entryPath(int index) const;
    // The entries of the current folder as read when it was listed, or the reason it could
    // not be read, while pathChanged() is told: whoever needs its files takes them from here
    // then rather than reading again. Empty afterwards.
    [[nodiscard]] const shared::Result<host::FolderListing> &listing() const;

signals:
    void pathChanged();
    void entrySelected();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void list(const QString &folder, shared::Result<host::FolderListing> entries);

    std::optional<host::Host> m_host;
    QIcon m_openIcon;
    QIcon m_closedIcon;
    QString m_path;
    shared::Result<host::FolderListing> m_listing = host::FolderListing();
};

} // namespace app
