#pragma once

#include <QByteArray>

namespace gallery {

// The plain way to fill in a template, one placeholder after another, that the page
// generator is checked and measured against.
//
// Replaces every occurrence of SearchString in MainString by ReplaceString, leftmost first
// and without overlap; inserted text is never searched again. MainString is changed in
// place and a copy of the result is returned. An empty SearchString changes nothing.
QByteArray Replace(QByteArray &MainString, const QByteArray &SearchString,
                   const QByteArray &ReplaceString);

} // namespace gallery
