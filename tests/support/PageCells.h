#pragma once

#include "shared/PictureList.h"

#include <QByteArray>
#include <QString>

// What the tests expect of a page's table, spelled out once.

// One cell exactly as a page shows it: src and alt as the page writes them (encoded already),
// the picture's width and height as typed.
inline QByteArray cell(const QByteArray &src, const QByteArray &alt, const QByteArray &width,
                       const QByteArray &height)
{
    return "<td width=\"" + width + "\" height=\"" + height
        + "\" rowspan=\"1\" colspan=\"1\"><img src=\"" + src + "\" width=\"" + width
        + "\" height=\"" + height + "\" hspace=\"0\" vspace=\"0\" border=\"0\" alt=\"Vellomar - "
        + alt + "\"></td>\r\n";
}

// count pictures p0.gif, p1.gif, … in that order.
inline shared::PictureList numbered(int count)
{
    shared::PictureList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("p%1.gif").arg(i));
    return names;
}
