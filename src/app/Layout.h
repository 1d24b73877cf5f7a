#pragma once

#include <QRect>

#include <span>

// Where every control stands and what it first says, for the window and its test alike.
namespace app::layout {

// What a control is, so that a test can tell a control of the wrong kind.
enum class Kind {
    Tabs,
    Button,
    Caption,
    DirectoryList,
    FileList,
    DropDown,
    TextField,
    Picture,
    TextBox
};

// The window's client area or one of the tab pages.
enum class Page { Window, Graphics, Settings, Help };

struct Control
{
    const char *name;
    Kind kind;
    Page page;
    const char *caption; // a caption, or a text field's first text; nullptr for none
    QRect twips; // left, top, width and height in twips
    bool sizesToText; // the label grows from its top-left corner to fit its text
};

// Every placed control, in the order the window creates them.
[[nodiscard]] std::span<const Control> controls();
// The control named name; a name that is not in the table is a programming fault.
[[nodiscard]] const Control &control(const char *name);

// The layout is given in twips, 15 to a pixel at 96 dpi; Qt scales pixels on dense screens.
[[nodiscard]] QRect pixels(const QRect &twips);
// A frame centred on a screen's area, never above or left of it: its title bar stays reachable.
[[nodiscard]] QPoint framePlace(const QSize &frame, const QRect &available);
// The class the window makes for a kind, as its meta-object names it.
[[nodiscard]] const char *className(Kind kind);

} // namespace app::layout
