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
    void listThrough(host::Host host) { m_host.emplace(host); }

    [[nodiscard]] QString path() const { return m_path; }
    // Makes folder current and lists it; pathChanged() runs inside the call when the path
    // changes. A missing folder is ignored; with no current folder yet, home is shown instead,
    // without pathChanged().
    void setPath(const QString &folder);

    [[nodiscard]] int selectedIndex() const { return currentRow(); }
    [[nodiscard]] QString entryPath(int index) const;
signals:
    // entries: the folder as read for the list, or why it could not be; no one reads it again.
    void pathChanged(const shared::Result<host::FolderListing> &entries);
    void entrySelected();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void list(const QString &folder, const shared::Result<host::FolderListing> &entries);

    std::optional<host::Host> m_host;
    QIcon m_openIcon;
    QIcon m_closedIcon;
    QString m_path;
};

} // namespace app
