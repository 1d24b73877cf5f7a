/*
 * Supplies the wording of the help page from a constant built into the program, so that showing it
 * needs no file on the disk.
 */
#pragma once

#include <QString>

namespace app {

// The text of the "Help" page: 47 lines, each followed by CR LF; trailing spaces are part of it.
inline QString helpText()
{
    // The compiler joins the pieces into one string with nothing between them, so a piece without
    // its \r\n would run into the next line. An empty line is \r\n alone, except the one after
    // step 9, which holds three spaces. Adding or removing a line also changes the count given
    // above. QStringLiteral lays the characters out at compile time, so a call does not convert
    // them. The ## codes are plain text here: nothing in this function replaces them, and they
    // have to match what the templates accept.
    return QStringLiteral(
        "This is a gallery compiler that you can use on your webpage.\r\n"
        "\r\n"
        "Directions for use:\r\n"
        "\r\n"
        "1) Choose a directory that your avatars are in. You should \r\n"
        "   create a new directory that contains all of the avatars\r\n"
        "   that you plan on using in the gallery.\r\n"
        "\r\n"
        "2) Upload that directory to your webserver. Make sure that\r\n"
        "   you remember the name and path of it.\r\n"
        "\r\n"
        "3) Select the rows per page and the columns per page. Then\r\n"
        "   choose the graphic width and height that all of the avatars\r\n"
        "   will be resized to automatically.\r\n"
        "\r\n"
        "4) Type the remote path of the directory that you uploaded.\r\n"
        "   Make sure that you put a \"/\" at the begining and the path\r\n"
        "   of the directory after it.\r\n"
        "\r\n"
        "5) Check things over and make sure that everything fits. You\r\n"
        "   can adjust the columns and rows to make the gallery span\r\n"
        "   over a certain amount of pages.\r\n"
        "\r\n"
        "6) Once you have looked everything over, click the Generate \r\n"
        "   button.\r\n"
        "\r\n"
        "7) A span of HTML files are created in a directory called \r\n"
        "   \"Gallery\" in the KVX Vellomar folder with the names page(x).html.\r\n"
        "\r\n"
        "8) Upload these pages to your webpage and then put a link on your\r\n"
        "   main page to page1.HTML.\r\n"
        "\r\n"
        "9) Please don't bug me with questions all day. I have explained\r\n"
        "   everything necessary in this help file.\r\n"
        "   \r\n"
        "\r\n"
        "\r\n"
        "Tips\r\n"
        "\r\n"
        "You can make your own template that will be used for the page.\r\n"
        "Here are some codes and what the mean:\r\n"
        "##HEADER## - Page x of x\r\n"
        "##TABLE##  - The table of the avatars\r\n"
        "##PAGES##  - A set of links of all of the pages in the gallery\r\n"
        "\r\n"
        "Now, when making your own template, just put those codes in your HTML\r\n"
        "and then open the template in KVX Vellomar. Tada!\r\n");
}

} // namespace app
