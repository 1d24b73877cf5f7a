/*
 * Builds the fixed-size main window and turns what is done in it into preview and gallery builds.
 * The constructor makes the controls, connects their signals and only then restores the stored
 * settings, so restored values pass through the same handlers as typed ones. Reading a folder
 * fills m_pictures and the session's TotalPictures; the chosen rows and columns turn that count
 * into TotalPages. Both builds work from the picture list, the session and the fields. An empty
 * TotalPictures means no folder has been read yet, and several handlers stop on it.
 */
#include "app/Form1.h"

#include "app/Artwork.h"
#include "app/DirListBox.h"
#include "app/FileListBox.h"
#include "app/GenerateMessages.h"
#include "app/HelpText.h"
#include "app/Layout.h"
#include "app/ListCombo.h"
#include "app/TabControl.h"
#include "desktop/QtHost.h"
#include "desktop/WindowStyle.h"
#include "setup/PageCount.h"
#include "setup/PictureFolder.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include <array>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace app {

namespace {

namespace keys = shared::settingkeys;

// Index among the tabs (Graphics 0, Settings 1, Help 2), not into Pages, where the window's own
// area comes first and Settings is 2.
constexpr int SettingsPage = 1;

using Pages = std::array<QWidget *, 4>;

// The control that the layout names name, made and placed on its page, with its first text.
template <typename Widget>
Widget *make(const Pages &pages, const char *name)
{
    const layout::Control &entry = layout::control(name);
    Q_ASSERT(qstrcmp(Widget::staticMetaObject.className(), layout::className(entry.kind)) == 0);
    // The page must already be in pages: a slot still null would give the widget no parent,
    // leaving it outside the window.
    auto *widget = new Widget(pages.at(static_cast<size_t>(entry.page)));
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(layout::pixels(entry.twips));
    // Decided at compile time: a widget type without setText(QString) takes the other branch,
    // where a caption in the layout is a mistake.
    if constexpr (requires { widget->setText(QString()); }) {
        if (entry.caption)
            widget->setText(QLatin1String(entry.caption));
    } else {
        Q_ASSERT(!entry.caption);
    }
    if constexpr (std::is_same_v<Widget, QLabel>) {
        // After the text is set, because adjustSize() measures it; the width and height from the
        // layout are then replaced, the position kept.
        if (entry.sizesToText)
            widget->adjustSize();
    }
    return widget;
}

void paint(QWidget *widget, const QColor &colour, std::initializer_list<QPalette::ColorRole> roles)
{
    // Changes a copy of the widget's own palette, so roles not listed keep their colours.
    QPalette palette = widget->palette();
    for (const auto role : roles)
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel *label(const Pages &pages, const char *name)
{
    auto *item = make<QLabel>(pages, name);
    paint(item, Qt::black, {QPalette::WindowText});
    item->setAutoFillBackground(false);
    return item;
}

// A count label grows to the right and must stop short of the picture: if long, smaller.
void setCountText(QLabel *label, const QString &text)
{
    // Starts again from the page's font, so a label shrunk for a long text returns to full size
    // when a shorter one follows.
    QFont font = label->parentWidget()->font();
    label->setFont(font);
    label->setText(text);
    label->adjustSize(); // growing from its top-left corner
    // Asks the layout, not the Image1 widget, which buildControls() makes after the first calls
    // here. With the picture at x 200 and the label at 20, room is 179: the label ends at 198 and
    // column 199 stays clear.
    const int room = layout::pixels(layout::control("Image1").twips).left() - 1 - label->x();
    // Ends at 6 pixels even if the text is still too wide. It relies on a font sized in pixels:
    // for one sized in points pixelSize() is -1 and nothing would shrink.
    while (label->width() > room && font.pixelSize() > 6) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
        label->adjustSize();
    }
}

void SetNumericOnly(QLineEdit *field)
{
    const qint32 style = desktop::GetWindowLongA(field, desktop::GWL_STYLE);
    // Adds the number bit to the style just read, so the other style bits stay as they were.
    desktop::SetWindowLongA(field, desktop::GWL_STYLE, style | desktop::ES_NUMBER);
    field->update();
}

} // namespace

// Keeps store and session by reference, so both must outlive the window. The signals are connected
// before Form_Load(), because the first folder's pictures arrive through Dir1_Change().
Form1::Form1(host::Host host, setup::SettingsStore &store, shared::GallerySession &session,
             QString programFolder, QWidget *parent)
    : QMainWindow(parent)
    , m_host(host)
    , m_programFolder(std::move(programFolder))
    , m_store(store)
    , m_session(session)
{
    buildControls();
    Dir1->listThrough(m_host);
    connect(mnuOpenTemplate, &QAction::triggered, this, &Form1::mnuOpenTemplate_Click);
    connect(mnuPreview, &QAction::triggered, this, &Form1::mnuPreview_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Dir1, &DirListBox::pathChanged, this, &Form1::Dir1_Change);
    connect(Dir1, &DirListBox::entrySelected, this, &Form1::Dir1_Click);
    connect(File1, &FileListBox::nameSelected, this, &Form1::File1_Click);
    connect(cmbRows, &ListCombo::entrySelected, this, &Form1::cmbRows_Click);
    connect(cmbColumns, &ListCombo::entrySelected, this, &Form1::cmbColumns_Click);
    connect(txtGraphicW, &QLineEdit::textChanged, this, &Form1::txtGraphicW_Change);
    connect(txtGraphicH, &QLineEdit::textChanged, this, &Form1::txtGraphicH_Change);
    connect(txtRemotePath, &QLineEdit::textChanged, this, &Form1::txtRemotePath_Change);
    Form_Load();
}

void Form1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("KVX Vellomar"));
    setWindowIcon(artwork::windowIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The layout was drawn for an 8 point system font at 96 dpi: 11 pixels.
    QFont small = font();
    // Set before the controls are made: labels that size themselves to their text measure it with
    // the font inherited from here.
    small.setPixelSize(11);
    setFont(small);

    // The "&" marks the access key (Alt+F, then O); the captions show without it.
    auto *mnuFile2 = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile2->setObjectName(QStringLiteral("mnuFile2"));
    mnuOpenTemplate = mnuFile2->addAction(QStringLiteral("&Open Template"));
    mnuOpenTemplate->setObjectName(QStringLiteral("mnuOpenTemplate"));
    mnuOpenTemplate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuPreview = mnuFile2->addAction(QStringLiteral("&Preview in Browser"));
    mnuPreview->setObjectName(QStringLiteral("mnuPreview"));
    mnuPreview->setEnabled(false); // there is nothing to preview without a template
    // Quits as closing the window does; no menu entry, so the menu stays as it was drawn.
    QAction *quit = addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit"));

    auto *client = new QWidget(this);
    client->setFixedSize(395, 283);
    setCentralWidget(client);
    // Holds the window at its size hint, the fixed client area plus the menu bar, so it can't be
    // resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Only the first slot is filled, the rest are null; Tab1 has to be made from it before its own
    // pages can exist.
    Pages pages {client};
    Tab1 = make<TabControl>(pages, "Tab1");
    paint(Tab1, QColor(192, 192, 192), {QPalette::Window});
    // In the order of layout::Page; a braced list is evaluated from left to right.
    pages = {client, Tab1->addPage(QStringLiteral("Graphics")),
             Tab1->addPage(QStringLiteral("Settings")), Tab1->addPage(QStringLiteral("Help"))};
    Tab1->setCurrentIndex(SettingsPage);
    // Tab1 and Command1 stay hidden, with lblHint in view, until mnuOpenTemplate_Click() has a
    // template.
    Tab1->hide();

    Command1 = make<QPushButton>(pages, "Command1");
    Command1->raise();
    Command1->hide();
    // Return and Enter press it only while it has the focus: outside a dialog none is default.
    Command1->setAutoDefault(true);

    lblHint = label(pages, "lblHint");

    // Graphics
    auto *Label1 = label(pages, "Label1");
    Dir1 = make<DirListBox>(pages, "Dir1");
    File1 = make<FileListBox>(pages, "File1");
    lblPath = label(pages, "lblPath");

    // Settings
    auto *Label2 = label(pages, "Label2");
    cmbRows = make<ListCombo>(pages, "cmbRows");
    auto *Label3 = label(pages, "Label3");
    cmbColumns = make<ListCombo>(pages, "cmbColumns");
    auto *Label4 = label(pages, "Label4");
    txtGraphicW = make<QLineEdit>(pages, "txtGraphicW");
    // Three characters, so a number typed here is at most 999.
    txtGraphicW->setMaxLength(3);
    auto *Label5 = label(pages, "Label5");
    txtGraphicH = make<QLineEdit>(pages, "txtGraphicH");
    txtGraphicH->setMaxLength(3);
    auto *Label7 = label(pages, "Label7");
    Text1 = make<QLineEdit>(pages, "Text1");
    Text1->setMaxLength(255);
    lblTotal = label(pages, "lblTotal");
    setCountText(lblTotal, setup::totalPicturesText(0));
    lblTotalPages = label(pages, "lblTotalPages");
    setCountText(lblTotalPages, setup::totalPagesText(QStringLiteral("0")));
    auto *Label6 = label(pages, "Label6");
    txtRemotePath = make<QLineEdit>(pages, "txtRemotePath");
    // QLineEdit otherwise cuts text at 32767 characters, and a longer stored path would be written
    // back shortened by the change handler.
    txtRemotePath->setMaxLength(std::numeric_limits<int>::max());
    auto *Image1 = make<QLabel>(pages, "Image1");
    Image1->setPixmap(artwork::galleryPicture());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAccessibleName(QStringLiteral("A gallery of avatars"));

    // Help
    auto *txtHelp = make<QPlainTextEdit>(pages, "txtHelp");
    txtHelp->setPlainText(desktop::toDisplayText(helpText()));
    txtHelp->setReadOnly(true);
    txtHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // A screen reader names each field by the caption beside it.
    const std::pair<QWidget *, QLabel *> captions[]
        = {{cmbRows, Label2},     {cmbColumns, Label3}, {txtGraphicW, Label4},
           {txtGraphicH, Label5}, {Text1, Label7},      {txtRemotePath, Label6}};
    for (const auto &[field, caption] : captions) {
        const QString text = caption->text(); // "Rows per page :" names "Rows per page"
        field->setAccessibleName(text.endsWith(QStringLiteral(" :")) ? text.chopped(2) : text);
        caption->setBuddy(field); // drop-down lists are named by the caption they are labelled by
    }
    Dir1->setAccessibleName(QStringLiteral("Directory that will contain the graphics"));
    Dir1->setAccessibleDescription(Label1->text());
    File1->setAccessibleName(QStringLiteral("Graphics in the directory"));
    txtHelp->setAccessibleName(QStringLiteral("Help"));

    for (QWidget *widget : std::initializer_list<QWidget *> {
             Dir1, File1, cmbRows, cmbColumns, txtGraphicW, txtGraphicH, Text1, txtHelp}) {
        // Fixed colours on both sides: with white alone, a dark desktop theme could leave light
        // text on a white field.
        paint(widget, Qt::white, {QPalette::Base, QPalette::Button});
        paint(widget, Qt::black, {QPalette::Text, QPalette::ButtonText, QPalette::WindowText});
    }

    QWidget *focusOrder[]
        = {Tab1->tabBar(), File1,       Dir1,          cmbRows, cmbColumns, Command1,
           txtGraphicW,    txtGraphicH, txtRemotePath, txtHelp, Text1};
    // Each call puts the second widget right after the first, so the pairs must be linked from
    // front to back.
    for (size_t i = 0; i + 1 < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i], focusOrder[i + 1]);
}

void Form1::setVisible(bool visible)
{
    // Placed before the window is made, the place is the frame's (its size unknown till shown).
    if (visible && !m_centred && !testAttribute(Qt::WA_WState_Created)) {
        // Set once, so hiding and showing the window again leaves it where the user moved it.
        m_centred = true;
        ensurePolished();
        adjustSize();
        // adjustSize() marks the size as chosen explicitly; clearing the mark lets Qt fit the
        // window to its contents again when it is shown.
        setAttribute(Qt::WA_Resized, false);
        placeOnScreen();
    }
    QMainWindow::setVisible(visible);
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_watched)
        return;
    m_watched = true;
    // Placed again where the frame is known by now (the platform draws it itself).
    if (!m_centred || frameGeometry() != geometry()) {
        m_centred = true;
        placeOnScreen();
    }
}

void Form1::placeOnScreen()
{
    // For a window, move() sets the corner of the frame, hence the frame's size here. Without a
    // screen the window stays where it is.
    if (const QScreen *display = screen())
        move(layout::framePlace(frameGeometry().size(), display->availableGeometry()));
}

void Form1::Form_Load()
{
    // Restoring unchanged settings leaves the file untouched.
    m_store.holdWrites();
    // The setters below run handlers that write settings; the guard ends the hold however this
    // function is left.
    const auto releaseWrites = qScopeGuard([this] { m_store.releaseWrites(); });

    // A folder that can be listed reaches SetPictureFolder() within this call. If home is shown
    // instead, no signal comes, TotalPictures is not set here and the selections below count no
    // pages.
    Dir1->setPath(m_store.read(keys::PictureFolder));

    // Position 0 shows 1 and position 9 shows 10. The settings hold positions, so a stored 4
    // stands for 5 rows.
    for (int n = 1; n <= 10; ++n) {
        cmbRows->append(QString::number(n));
        cmbColumns->append(QString::number(n));
    }

    // Both are read before either list is given a selection.
    const int columns = setup::storedListPosition(m_store.read(keys::Columns));
    const int rows = setup::storedListPosition(m_store.read(keys::Rows));
    cmbRows->select(rows);
    cmbColumns->select(columns);

    txtGraphicW->setText(m_store.read(keys::Width));
    txtGraphicH->setText(m_store.read(keys::Height));
    SetNumericOnly(txtGraphicW);
    SetNumericOnly(txtGraphicH);

    txtRemotePath->setText(m_store.read(keys::WebPath)); // written back even when empty
    if (txtRemotePath->text().isEmpty())
        txtRemotePath->setText(QStringLiteral("/Images/Avatars/"));
}

void Form1::mnuOpenTemplate_Click()
{
    const std::optional<QByteArray> text = m_templates.choose(m_host, m_programFolder);
    // Without a template nothing changes: one opened earlier stays in use.
    if (!text)
        return;
    m_session.WorkingPage = *text;
    // The pointer is nulled as the label goes, so opening another template deletes nothing.
    delete std::exchange(lblHint, nullptr);
    Tab1->show();
    Command1->show();
    mnuPreview->setEnabled(true);
    m_session.TemplateText = m_session.WorkingPage;
}

void Form1::mnuPreview_Click()
{
    // Tests for no folder read, not for no pictures: an empty folder gives "0", which passes and
    // is left to the build.
    if (m_session.TotalPictures.isEmpty()) {
        m_host.desktop.tell(noPictureFolderForPreview());
        return;
    }
    showPagesRequired(); // as Generate counts them
    // A preview gets no web path, and its request never claims a new folder.
    const gallery::PreviewOutcome preview
        = gallery::buildPreview(m_session, m_pictures, request(Text1->text(), QString(), false),
                                m_programFolder, m_host, tellingRecovery(m_host.desktop));
    if (preview.what != gallery::PreviewOutcome::What::Made) {
        m_host.desktop.tell(previewRefusal(preview));
        return;
    }
    m_host.desktop.openUrl(preview.firstPage, browserNotStarted(preview.firstPage));
    // Told after the browser has been asked to open the new page: earlier pages left behind don't
    // stop the preview.
    if (!preview.leftPages.ok())
        m_host.desktop.tell(earlierPagesLeft(preview.folder, preview.leftPages));
}

void Form1::Command1_Click()
{
    if (m_session.TotalPictures.isEmpty()) {
        m_host.desktop.tell(noPictureFolderYet());
        return;
    }
    showPagesRequired(); // a new folder opened with Enter alone is counted, its pages not yet

    // Read once, so the folder made ready, the folder built in and the request all use the same
    // name.
    const QString galleryName = Text1->text();
    const GetReadyOutcome folder = GetReady(galleryName, m_programFolder, m_host);
    if (folder.result == GetReadyResult::Refused) // told before the web path is written back
        m_host.desktop.tell(getReadyMessage(folder));

    const QString webPath = gallery::normaliseWebPath(txtRemotePath->text());
    // Also stores the normalised path through txtRemotePath_Change() if it differs, even when the
    // folder was refused or declined and the build is not reached.
    txtRemotePath->setText(webPath);

    if (folder.result == GetReadyResult::Declined)
        m_host.desktop.tell(getReadyMessage(folder));
    if (folder.result == GetReadyResult::Declined || folder.result == GetReadyResult::Refused)
        return;
    const QString made = gallery::galleryFolder(m_programFolder, galleryName);
    const gallery::BuildOutcome built = gallery::buildGallery(
        made, m_session, m_pictures,
        request(galleryName, webPath, folder.result == GetReadyResult::Created), m_host,
        tellingRecovery(m_host.desktop));
    const shared::messages::Message done = buildMessage(built);
    if (built.what != gallery::BuildOutcome::What::Created) {
        m_host.desktop.tell(done);
        return;
    }
    const host::Answer answer
        = m_host.desktop.messageBox(done.text, done.title, host::Buttons::GalleryCreated);
    // Any other answer simply ends here. Preview runs its own build from the fields, not from the
    // gallery just made.
    if (answer == host::Answer::OpenFolder)
        m_host.desktop.openUrl(gallery::folderUrl(made), fileManagerNotStarted(made));
    else if (answer == host::Answer::Preview)
        mnuPreview_Click();
}

gallery::GalleryRequest Form1::request(const QString &name, const QString &webPath,
                                       bool newFolder) const
{
    // The order must match GalleryRequest. The first four values are all strings, so two of them
    // swapped could compile unnoticed.
    return {name,
            webPath,
            txtGraphicW->text(),
            txtGraphicH->text(),
            cmbRows->selectedNumber(),
            cmbColumns->selectedNumber(),
            newFolder};
}

void Form1::Dir1_Change(const shared::Result<host::FolderListing> &entries)
{
    // The pictures come from Dir1's read of the folder for its sub-folders.
    SetPictureFolder(Dir1->path(), entries);
}

void Form1::Dir1_Click()
{
    const QString path = Dir1->entryPath(Dir1->selectedIndex());
    // Dir1 has read only its current folder, so a selected sub-folder is listed here. If that
    // fails, the earlier pictures, counts and settings stay.
    if (!SetPictureFolder(path, m_host.files.listFolder(setup::withTrailingSeparator(path))))
        return;
    RecomputePages(false);
    writeRowsPosition();
}

void Form1::File1_Click()
{
    if (m_session.TotalPictures.isEmpty()) // no folder listed yet: nothing to count
        return;
    // Selecting a picture also counts the pages for a folder opened by double click or Enter,
    // since Dir1_Change() doesn't count them.
    RecomputePages(false);
    writeRowsPosition();
}

void Form1::cmbRows_Click()
{
    // Before a folder has been counted this returns false and the new position is not stored;
    // cmbColumns_Click() works the same way.
    if (RecomputePages(true))
        writeRowsPosition();
}

void Form1::cmbColumns_Click()
{
    if (RecomputePages(true))
        m_store.write(keys::Columns, QString::number(cmbColumns->selectedPosition()));
}

void Form1::txtGraphicW_Change()
{
    m_store.write(keys::Width, txtGraphicW->text());
}
void Form1::txtGraphicH_Change()
{
    m_store.write(keys::Height, txtGraphicH->text());
}
void Form1::txtRemotePath_Change()
{
    m_store.write(keys::WebPath, txtRemotePath->text());
}

bool Form1::SetPictureFolder(const QString &path,
                             const shared::Result<host::FolderListing> &entries)
{
    const QString folder = setup::withTrailingSeparator(path);
    // Checked before anything is assigned, so the list, the session, the labels and the stored
    // folder keep describing the same folder.
    if (!entries.ok()) { // changes nothing
        m_host.desktop.tell(shared::messages::pictureFolderUnreadable(
            folder, shared::messages::reason(entries.error())));
        return false;
    }
    m_pictures = setup::picturesIn(entries.value());
#ifdef __GLIBC__
    // Sorting a big folder briefly takes a few times the list's memory, else kept resident.
    ::malloc_trim(0);
#endif
    File1->setPictures(m_pictures);
    m_session.PictureFolder = folder;
    // Only the label gets the display form; the session and the store keep the folder's name
    // itself.
    lblPath->setText(shared::displayFileName(folder));
    m_store.write(keys::PictureFolder, folder);
    setCountText(lblTotal, setup::totalPicturesText(m_pictures.size()));
    // TotalPages is not updated here: the callers, or Generate and Preview, do that afterwards.
    m_session.TotalPictures = QString::number(m_pictures.size());
    return true;
}

bool Form1::RecomputePages(bool earlyStop)
{
    // A negative position means nothing is selected. The defaults are set before the early stop,
    // so both lists have a selection even when false is returned.
    if (cmbRows->selectedPosition() < 0)
        cmbRows->select(setup::DefaultListPosition);
    if (cmbColumns->selectedPosition() < 0)
        cmbColumns->select(0);
    if (earlyStop && m_session.TotalPictures.isEmpty())
        return false;
    showPagesRequired();
    return true;
}

void Form1::showPagesRequired()
{
    // An empty TotalPictures converts to 0. Both lists need a selection by now, which
    // RecomputePages() sees to before calling.
    m_session.TotalPages = QString::number(
        setup::pagesRequired(m_session.TotalPictures.toLongLong(), cmbRows->selectedNumber(),
                             cmbColumns->selectedNumber()));
    setCountText(lblTotalPages, setup::totalPagesText(m_session.TotalPages));
}

void Form1::writeRowsPosition()
{
    m_store.write(keys::Rows, QString::number(cmbRows->selectedPosition()));
}

} // namespace app
