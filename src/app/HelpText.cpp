/*
 * Joins a fixed table of lines into one string, ending each with a carriage return and a line
 * feed, the last one included. Form1 asks for it once, while building its controls, and passes it
 * through desktop::toDisplayText() into a read-only box.
 */
#include "app/HelpText.h"

#include <QStringList>

namespace app {

// Lines are broken by hand, and three spaces align a continuation with its numbered step, so a
// line too long for the box would wrap and lose that. The page names, the Gallery folder and the
// ## codes are described here but not defined here; changing them elsewhere means changing this
// text too.
QString helpText()
{
    // Trailing spaces are part of the text.
    static const char *const Lines[] = {
        "This is a gallery compiler that you can use on your webpage.",
        "",
        "Directions for use:",
        "",
        "1) Choose a directory that your avatars are in. You should ",
        "   create a new directory that contains all of the avatars",
        "   that you plan on using in the gallery.",
        "",
        "2) Upload that directory to your webserver. Make sure that",
        "   you remember the name and path of it.",
        "",
        "3) Select the rows per page and the columns per page. Then",
        "   choose the graphic width and height that all of the avatars",
        "   will be resized to automatically.",
        "",
        "4) Type the remote path of the directory that you uploaded.",
        "   Make sure that you put a \"/\" at the begining and the path",
        "   of the directory after it.",
        "",
        "5) Check things over and make sure that everything fits. You",
        "   can adjust the columns and rows to make the gallery span",
        "   over a certain amount of pages.",
        "",
        "6) Once you have looked everything over, click the Generate ",
        "   button.",
        "",
        "7) A span of HTML files are created in a directory called ",
        "   \"Gallery\" in the KVX Vellomar folder with the names page(x).html.",
        "",
        "8) Upload these pages to your webpage and then put a link on your",
        "   main page to page1.HTML.",
        "",
        "9) Please don't bug me with questions all day. I have explained",
        "   everything necessary in this help file.",
        "   ",
        "",
        "",
        "Tips",
        "",
        "You can make your own template that will be used for the page.",
        "Here are some codes and what the mean:",
        "##HEADER## - Page x of x",
        "##TABLE##  - The table of the avatars",
        "##PAGES##  - A set of links of all of the pages in the gallery",
        "",
        "Now, when making your own template, just put those codes in your HTML",
        "and then open the template in KVX Vellomar. Tada!",
    };
    QString text;
    // An empty entry becomes a blank line. QLatin1String takes each byte as one character, so a
    // line with UTF-8 letters beyond ASCII would come out garbled.
    for (const char *line : Lines)
        text += QLatin1String(line) + QStringLiteral("\r\n");
    return text;
}

} // namespace app
