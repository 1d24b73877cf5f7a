#include "app/Form1.h"

#include "app/Artwork.h"
#include "app/DirListBox.h"
#include "app/FileListBox.h"
#include "app/HelpText.h"
#include "app/ListCombo.h"
#include "app/TabControl.h"
#include "gallery/GalleryBuild.h"
#include "host/FileNames.h"
#include "host/Host.h"
#include "host/QtHost.h"
#include "host/WindowStyle.h"
#include "setup/PictureFolder.h"
#include "setup/SettingsStore.h"
#include "shared/Messages.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>

#include <limits>
#include <utility>

namespace {

namespace keys = settingkeys;

const QString DefaultWebPath = QStringLiteral("/Images/Avatars/");
constexpr int SettingsPage = 1;

// The layout is given in twips, 15 to a pixel at 96 dpi; Qt scales pixels on dense screens.
QRect twips(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

template <typename Widget>
Widget *place(Widget *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel *label(QWidget *page, const char *name, const QString &text, const QRect &geometry)
{
    auto *item = place(new QLabel(text, page), name, geometry);
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    item->setPalette(palette);
    item->setAutoFillBackground(false);
    return item;
}

// The layout was measured for a narrower font than Debian's DejaVu Sans. Where a caption did
// not fit, its field moved right rather than the caption being cut or shrunk: the settings
// fields stand at 1815 twips instead of 1575 (so "Columns per page :" ends before its list),
// the gallery name field is narrower so that it still ends where the picture begins, and the
// web path field stands at 3090 instead of 2700 beside its long caption.
constexpr int FieldColumn = 1815;
constexpr int CaptionWidth = FieldColumn - 150 - 15;
const QRect PicturePlace = twips(2820, 375, 3000, 3000);

// "Rows per page :" names its field "Rows per page".
QString captionName(QString caption)
{
    if (caption.endsWith(QStringLiteral(" :")))
        caption.chop(2);
    return caption;
}

void blackOnWhite(QWidget *widget)
{
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::Base, QPalette::Button})
        palette.setColor(role, Qt::white);
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(role, Qt::black);
    widget->setPalette(palette);
}

// A label that sizes itself to its text, growing from its top-left corner.
void setAutoSizedText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

// A count label grows to the right and must stop short of the picture: a count too long
// for the window's font (ten thousand and more) is shown a little smaller instead.
void setCountText(QLabel *label, const QString &text)
{
    QFont font = label->parentWidget()->font();
    label->setFont(font);
    setAutoSizedText(label, text);
    const int room = PicturePlace.left() - 1 - label->x();
    while (label->width() > room && font.pixelSize() > 6) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
        label->adjustSize();
    }
}

} // namespace

Form1::Form1(host::Host &host, SettingsStore &store, QWidget *parent)
    : QMainWindow(parent)
    , m_host(host)
    , m_store(store)
{
    buildControls();
    Dir1->listThrough(m_host);
    wireEvents();
    Form_Load();
}

Form1::~Form1() = default;

const GallerySession &Form1::session() const
{
    return m_session;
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
    small.setPixelSize(11);
    setFont(small);

    mnuFile2 = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile2->setObjectName(QStringLiteral("mnuFile2"));
    mnuOpenTemplate = mnuFile2->addAction(QStringLiteral("Open Template"));
    mnuOpenTemplate->setObjectName(QStringLiteral("mnuOpenTemplate"));

    auto *client = new QWidget(this);
    client->setFixedSize(395, 283);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Tab1 = place(new TabControl(client), "Tab1", twips(0, 0, 5925, 3885));
    QPalette face = Tab1->palette();
    face.setColor(QPalette::Window, QColor(192, 192, 192));
    Tab1->setPalette(face);
    QWidget *graphics = Tab1->addPage(QStringLiteral("Graphics"));
    QWidget *settings = Tab1->addPage(QStringLiteral("Settings"));
    QWidget *help = Tab1->addPage(QStringLiteral("Help"));
    Tab1->setCurrentIndex(SettingsPage);
    Tab1->hide();

    Command1 = place(new QPushButton(QStringLiteral("Generate"), client), "Command1",
                     twips(0, 3870, 5925, 375));
    Command1->raise();
    Command1->hide();

    // Graphics
    Label1 = place(new QLabel(QStringLiteral("Choose the directory that will contain the graphics"),
                              graphics),
                   "Label1", twips(1050, 420, 3510, 195));
    Label1->adjustSize();
    Dir1 = place(new DirListBox(graphics), "Dir1", twips(150, 735, 3240, 2790));
    File1 = place(new FileListBox(graphics), "File1", twips(3450, 720, 2325, 2820));
    lblPath = label(graphics, "lblPath", QString(), twips(165, 3570, 5580, 240));

    // Settings
    Label2 = label(settings, "Label2", QStringLiteral("Rows per page :"),
                   twips(150, 600, CaptionWidth, 225));
    cmbRows = place(new ListCombo(settings), "cmbRows", twips(FieldColumn, 555, 720, 315));
    Label3 = label(settings, "Label3", QStringLiteral("Columns per page :"),
                   twips(150, 990, CaptionWidth, 225));
    cmbColumns = place(new ListCombo(settings), "cmbColumns", twips(FieldColumn, 930, 720, 315));
    Label4 = label(settings, "Label4", QStringLiteral("Graphic width :"),
                   twips(150, 1470, CaptionWidth, 225));
    txtGraphicW = place(new QLineEdit(QStringLiteral("102"), settings), "txtGraphicW",
                        twips(FieldColumn, 1425, 720, 315));
    txtGraphicW->setMaxLength(3);
    Label5 = label(settings, "Label5", QStringLiteral("Graphic height :"),
                   twips(150, 1845, CaptionWidth, 225));
    txtGraphicH = place(new QLineEdit(QStringLiteral("116"), settings), "txtGraphicH",
                        twips(FieldColumn, 1800, 720, 315));
    txtGraphicH->setMaxLength(3);
    Label7 = label(settings, "Label7", QStringLiteral("Gallery Name :"),
                   twips(150, 2295, CaptionWidth, 225));
    Text1 = place(new QLineEdit(QStringLiteral("Gallery1"), settings), "Text1",
                  twips(FieldColumn, 2250, 2820 - FieldColumn, 315));
    Text1->setMaxLength(255);
    lblTotal = label(settings, "lblTotal", QString(), twips(135, 2655, 1935, 195));
    setCountText(lblTotal, setup::totalPicturesText(0));
    lblTotalPages = label(settings, "lblTotalPages", QString(), twips(135, 2910, 1680, 195));
    setCountText(lblTotalPages, setup::totalPagesText(QStringLiteral("0")));
    Label6 = label(settings, "Label6", QStringLiteral("Path of remote graphics directory :"),
                   twips(150, 3525, 3090 - 150 - 15, 225));
    txtRemotePath = place(new QLineEdit(QStringLiteral("/Graphics/Avatars/"), settings),
                          "txtRemotePath", twips(3090, 3480, 1740, 315));
    txtRemotePath->setMaxLength(std::numeric_limits<int>::max());
    Image1 = place(new QLabel(settings), "Image1", PicturePlace);
    Image1->setPixmap(artwork::galleryPicture());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Help
    txtHelp = place(new QPlainTextEdit(host::toDisplayText(helpText()), help), "txtHelp",
                    twips(90, 435, 5730, 3360));
    txtHelp->setReadOnly(true);
    txtHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // A screen reader names each field by the caption beside it.
    for (const auto &[field, caption] : std::initializer_list<std::pair<QWidget *, QLabel *>>{
             {cmbRows, Label2}, {cmbColumns, Label3}, {txtGraphicW, Label4}, {txtGraphicH, Label5},
             {Text1, Label7}, {txtRemotePath, Label6}}) {
        field->setAccessibleName(captionName(caption->text()));
        caption->setBuddy(field); // drop-down lists are named by the caption they are labelled by
    }
    Dir1->setAccessibleName(QStringLiteral("Directory that will contain the graphics"));
    Dir1->setAccessibleDescription(Label1->text());
    File1->setAccessibleName(QStringLiteral("Graphics in the directory"));
    txtHelp->setAccessibleName(QStringLiteral("Help"));

    for (QWidget *widget : std::initializer_list<QWidget *>{Dir1, File1, cmbRows, cmbColumns,
                                                            txtGraphicW, txtGraphicH, Text1, txtHelp})
        blackOnWhite(widget);

    QWidget *focusOrder[] = {Tab1->tabBar(), File1,   Dir1,          cmbRows, cmbColumns, Command1,
                             txtGraphicW,    txtGraphicH, txtRemotePath, txtHelp, Text1};
    for (size_t i = 0; i + 1 < std::size(focusOrder); ++i)
        setTabOrder(focusOrder[i], focusOrder[i + 1]);
}

void Form1::wireEvents()
{
    connect(mnuOpenTemplate, &QAction::triggered, this, &Form1::mnuOpenTemplate_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Dir1, &DirListBox::pathChanged, this, &Form1::Dir1_Change);
    connect(Dir1, &DirListBox::entrySelected, this, &Form1::Dir1_Click);
    connect(File1, &FileListBox::nameSelected, this, &Form1::File1_Click);
    connect(cmbRows, &ListCombo::entrySelected, this, &Form1::cmbRows_Click);
    connect(cmbColumns, &ListCombo::entrySelected, this, &Form1::cmbColumns_Click);
    connect(txtGraphicW, &QLineEdit::textChanged, this, &Form1::txtGraphicW_Change);
    connect(txtGraphicH, &QLineEdit::textChanged, this, &Form1::txtGraphicH_Change);
    connect(txtRemotePath, &QLineEdit::textChanged, this, &Form1::txtRemotePath_Change);
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen *display = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(display->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form1::Form_Load()
{
    // Restoring unchanged settings leaves the file untouched.
    m_store.holdWrites();
    const auto releaseWrites = qScopeGuard([this] { m_store.releaseWrites(); });

    Dir1->setPath(m_store.read(keys::PictureFolder));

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
    SetNumericOnly(txtGraphicW, true);
    SetNumericOnly(txtGraphicH, true);

    txtRemotePath->setText(m_store.read(keys::WebPath));
    if (txtRemotePath->text().isEmpty())
        txtRemotePath->setText(DefaultWebPath);
}

void Form1::SetNumericOnly(QLineEdit *field, bool digitsOnly)
{
    qint32 style = host::GetWindowLongA(field, host::GWL_STYLE);
    if (digitsOnly)
        style |= host::ES_NUMBER;
    else
        style &= ~host::ES_NUMBER;
    host::SetWindowLongA(field, host::GWL_STYLE, style);
    field->update();
}

void Form1::mnuOpenTemplate_Click()
{
    const std::optional<QByteArray> text = m_templates.choose(m_host);
    if (!text)
        return;
    m_session.WorkingPage = *text;
    Tab1->show();
    Command1->show();
    m_session.TemplateText = m_session.WorkingPage;
}

void Form1::Command1_Click()
{
    const gallery::GalleryRequest request{Text1->text(),        txtRemotePath->text(),
                                          txtGraphicW->text(),  txtGraphicH->text(),
                                          cmbRows->selectedNumber(), cmbColumns->selectedNumber()};
    gallery::buildGallery(m_session, m_pictures, request, m_host,
                          [this](const QString &webPath) { txtRemotePath->setText(webPath); });
}

void Form1::Dir1_Change()
{
    // Dir1 has just read the folder for its sub-folders: the pictures come from that read.
    SetPictureFolder(Dir1->path(), Dir1->listing());
}

void Form1::Dir1_Click()
{
    if (!SetPictureFolder(Dir1->entryPath(Dir1->selectedIndex())))
        return;
    RecomputePages(false);
    writeRowsPosition();
}

void Form1::File1_Click()
{
    if (m_session.TotalPictures.isEmpty()) // no folder listed yet: nothing to count
        return;
    RecomputePages(false);
    writeRowsPosition();
}

void Form1::cmbRows_Click()
{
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

bool Form1::SetPictureFolder(const QString &path)
{
    return SetPictureFolder(path, m_host.listFolder(setup::withTrailingSeparator(path)));
}

bool Form1::SetPictureFolder(const QString &path, const host::FolderListing &entries)
{
    const QString folder = setup::withTrailingSeparator(path);
    // A folder that cannot be listed changes nothing.
    if (!entries.ok()) {
        messages::tell(m_host, messages::pictureFolderUnreadable(folder, entries.error));
        return false;
    }
    m_pictures = setup::picturesIn(entries);
    File1->setPictures(m_pictures);
    m_session.PictureFolder = folder;
    lblPath->setText(host::displayFileName(folder));
    m_store.write(keys::PictureFolder, folder);
    setCountText(lblTotal, setup::totalPicturesText(m_pictures.size()));
    m_session.TotalPictures = QString::number(m_pictures.size());
    return true;
}

bool Form1::RecomputePages(bool earlyStop)
{
    if (cmbRows->selectedPosition() < 0)
        cmbRows->select(setup::DefaultListPosition);
    if (cmbColumns->selectedPosition() < 0)
        cmbColumns->select(0);
    if (earlyStop && m_session.TotalPictures.isEmpty())
        return false;

    const qint64 pages = setup::pagesRequired(m_session.TotalPictures.toLongLong(),
                                              cmbRows->selectedNumber(),
                                              cmbColumns->selectedNumber());
    m_session.TotalPages = QString::number(pages);
    setCountText(lblTotalPages, setup::totalPagesText(m_session.TotalPages));
    return true;
}

void Form1::writeRowsPosition()
{
    m_store.write(keys::Rows, QString::number(cmbRows->selectedPosition()));
}
