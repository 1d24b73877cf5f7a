#pragma once

#include "gallery/GalleryBuild.h"
#include "setup/SettingsStore.h"
#include "setup/TemplateLoading.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class DirListBox;
class FileListBox;
class ListCombo;
class TabControl;

// The program's one window: its handlers read the controls, let the plain code decide.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    // Builds every control, wires the events and runs Form_Load; the caller shows it.
    Form1(host::Host host, setup::SettingsStore &store, shared::GallerySession &session,
          QString programFolder, QWidget *parent = nullptr);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void placeOnScreen();

    void Form_Load();
    void mnuOpenTemplate_Click();
    void mnuPreview_Click();
    void Command1_Click();
    void Dir1_Change(const shared::Result<host::FolderListing> &entries);
    void Dir1_Click();
    void File1_Click();
    void cmbRows_Click();
    void cmbColumns_Click();
    void txtGraphicW_Change();
    void txtGraphicH_Change();
    void txtRemotePath_Change();

    bool SetPictureFolder(const QString &path, const shared::Result<host::FolderListing> &entries);
    bool RecomputePages(bool earlyStop);
    // The pages the counted pictures need at the chosen rows and columns, stored and shown.
    void showPagesRequired();
    // What Generate and Preview build from the fields.
    gallery::GalleryRequest request(const QString &name, const QString &webPath,
                                    bool newFolder) const;
    void writeRowsPosition();

    host::Host m_host;
    const QString m_programFolder;
    setup::SettingsStore &m_store;
    shared::GallerySession &m_session;
    shared::PictureList m_pictures; // what File1 shows; the build reads it from here
    setup::TemplateChooser m_templates;
    bool m_centred = false;
    bool m_watched = false; // the placement looked at again once shown

    QAction *mnuOpenTemplate = nullptr;
    QAction *mnuPreview = nullptr;
    TabControl *Tab1 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *lblHint = nullptr; // only until the first template is open
    DirListBox *Dir1 = nullptr;
    FileListBox *File1 = nullptr;
    QLabel *lblPath = nullptr;
    ListCombo *cmbRows = nullptr;
    ListCombo *cmbColumns = nullptr;
    QLineEdit *txtGraphicW = nullptr;
    QLineEdit *txtGraphicH = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *lblTotal = nullptr;
    QLabel *lblTotalPages = nullptr;
    QLineEdit *txtRemotePath = nullptr;
};

} // namespace app
