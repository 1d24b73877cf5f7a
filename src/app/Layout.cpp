/*
 * Keeps the window's layout as one constant table and offers the few calculations needed to use
 * it. A caller walks the rows with controls() or finds one with control(), then passes its
 * rectangle through pixels() to get what Qt works with. className ties the kind in a row to a
 * widget class, and framePlace positions the window itself, apart from the table. Nothing changes
 * at run time, so the calls may come in any order.
 */
#include "app/Layout.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace app::layout {
namespace {
// Fields moved right (from 1575 and 2700) where a caption in DejaVu Sans did not fit.
constexpr int FieldColumn = 1815;
// Captions start at 150 and end 15 twips, one pixel, before the field: 1815 - 150 - 15 = 1650, so
// the right edge is at 1800. Moving FieldColumn resizes them with it.
constexpr int CaptionWidth = FieldColumn - 150 - 15;
// The gallery name field reaches right up to the picture, 2820 - 1815 = 1005 wide, so moving the
// picture also changes that field.
constexpr int PictureLeft = 2820, WebPathColumn = 3090;

using enum Kind;
using enum Page;

constexpr bool Fixed = false, SizesToText = true;

// One row a control: name, kind, page, first text, then left, top, width and height in twips.
// clang-format off
const Control Controls[] = {
    {"Tab1",          Tabs,          Window,   nullptr,    {0, 0, 5925, 3885},      Fixed},
    {"Command1",      Button,        Window,   "Generate", {0, 3870, 5925, 375},    Fixed},
    // Not a control of the working window: the hint in the blank area until a template opens.
    {"lblHint",       Caption,       Window,   "Open a template with File > Open Template to begin.",
                                                           {780, 1995, 4365, 195},  SizesToText},

    {"Label1",        Caption,       Graphics, "Choose the directory that will contain the graphics",
                                                           {1050, 420, 3510, 195},  SizesToText},
    {"Dir1",          DirectoryList, Graphics, nullptr,    {150, 735, 3240, 2790},  Fixed},
    {"File1",         FileList,      Graphics, nullptr,    {3450, 720, 2325, 2820}, Fixed},
    {"lblPath",       Caption,       Graphics, nullptr,    {165, 3570, 5580, 240},  Fixed},

    {"Label2",        Caption,       Settings, "Rows per page :",
                                                           {150, 600, CaptionWidth, 225},  Fixed},
    {"cmbRows",       DropDown,      Settings, nullptr,    {FieldColumn, 555, 720, 315},   Fixed},
    {"Label3",        Caption,       Settings, "Columns per page :",
                                                           {150, 990, CaptionWidth, 225},  Fixed},
    {"cmbColumns",    DropDown,      Settings, nullptr,    {FieldColumn, 930, 720, 315},   Fixed},
    {"Label4",        Caption,       Settings, "Graphic width :",
                                                           {150, 1470, CaptionWidth, 225}, Fixed},
    {"txtGraphicW",   TextField,     Settings, "102",      {FieldColumn, 1425, 720, 315},  Fixed},
    {"Label5",        Caption,       Settings, "Graphic height :",
                                                           {150, 1845, CaptionWidth, 225}, Fixed},
    {"txtGraphicH",   TextField,     Settings, "116",      {FieldColumn, 1800, 720, 315},  Fixed},
    {"Label7",        Caption,       Settings, "Gallery Name :",
                                                           {150, 2295, CaptionWidth, 225}, Fixed},
    {"Text1",         TextField,     Settings, "Gallery1",
                                               {FieldColumn, 2250, PictureLeft - FieldColumn, 315}, Fixed},
    // The counts are written by the window as soon as it is built.
    {"lblTotal",      Caption,       Settings, nullptr,    {135, 2655, 1935, 195},  SizesToText},
    {"lblTotalPages", Caption,       Settings, nullptr,    {135, 2910, 1680, 195},  SizesToText},
    {"Label6",        Caption,       Settings, "Path of remote graphics directory :",
                                               {150, 3525, WebPathColumn - 150 - 15, 225},  Fixed},
    {"txtRemotePath", TextField,     Settings, "/Graphics/Avatars/",
                                                           {WebPathColumn, 3480, 1740, 315}, Fixed},
    {"Image1",        Picture,       Settings, nullptr,    {PictureLeft, 375, 3000, 3000}, Fixed},

    {"txtHelp",       TextBox,       Help,     nullptr,    {90, 435, 5730, 3360},   Fixed},
};
// clang-format on
} // namespace

std::span<const Control> controls()
{
    // The span only points at the table, which lives as long as the program, so callers may keep
    // it.
    return Controls;
}

const Control &control(const char *name)
{
    // Compares whole names, case included, and the first match wins, so a name must stand in the
    // table only once.
    for (const Control &entry : Controls) {
        if (std::strcmp(entry.name, name) == 0)
            return entry;
    }
    // qFatal ends the program, so no return has to follow.
    qFatal("layout: no control named %s", name);
}

QRect pixels(const QRect &twips)
{
    // Each number is divided on its own and a remainder would be dropped. The table holds
    // multiples of 15, so nothing is lost: {0, 3870, 5925, 375} becomes {0, 258, 395, 25}.
    return {twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15};
}

const char *className(Kind kind)
{
    constexpr const char *Names[] // in the order of Kind
        = {"app::TabControl", "QPushButton", "QLabel", "app::DirListBox", "app::FileListBox",
           "app::ListCombo",  "QLineEdit",   "QLabel", "QPlainTextEdit"};
    // Checks the count only: two names swapped would still pass. A kind added after TextBox has to
    // be named here in its place.
    static_assert(std::size(Names) == size_t(TextBox) + 1, "one name for each kind, in order");
    return Names[size_t(kind)];
}

QPoint framePlace(const QSize &frame, const QRect &available)
{
    QRect placed(QPoint(), frame);
    // Centring can give a negative offset when the frame is larger than the area. A 1000 by 400
    // frame on an 800 by 600 area at the origin comes to (-100, 100), and the maximum below makes
    // it (0, 100); the excess runs off to the right.
    placed.moveCenter(available.center());
    return {std::max(placed.left(), available.left()), std::max(placed.top(), available.top())};
}

} // namespace app::layout
