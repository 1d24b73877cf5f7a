#pragma once

#include "host/Host.h"

#include <QIcon>
#include <QListWidget>

#include <optional>

namespace app {

// A directory list: the folders from the root down to the current one, then its visible
// sub-folders in natural order. A click selects; a double click or Enter makes it current.
class DirListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit DirListBox(QWidget *parent = nullptr);

    // The host that lists the folders; given once, before the first setPath().
    void listThrough(host::Host host) { m_host.emplace(host); }

    [[nodiscard]] QString path() const { return m_path; }
    // Lists folder as current (pathChanged() in the call); a missing one is ignored, and with
    // none current yet home is shown, unsignalled.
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
