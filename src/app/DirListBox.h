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
    // Makes folder the current one and lists it; pathChanged() runs inside the call when
    // the path actually changes, handed the folder's entries so that no one reads it again.
    // A folder that does not exist is ignored, except that a list with no current folder yet
    // then shows the home folder, without pathChanged().
    void setPath(const QString &folder);

    [[nodiscard]] int selectedIndex() const { return currentRow(); }
    [[nodiscard]] QString entryPath(int index) const;
signals:
    // entries: the current folder as read when it was listed, or the reason it could not be.
    void pathChanged(const host::FolderListing &entries);
    void entrySelected();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void list(const QString &folder, const host::FolderListing &entries);

    std::optional<host::Host> m_host;
    QIcon m_openIcon;
    QIcon m_closedIcon;
    QString m_path;
};

} // namespace app
