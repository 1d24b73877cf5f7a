#pragma once

#include <QtGlobal>

class QWidget;

// A small stand-in for the two window-style calls the window relies on: every text field
// carries a style word, and the ES_NUMBER bit in it makes the field take digits only.
namespace desktop {

using HWND = QWidget *;

inline constexpr int GWL_STYLE = -16;
inline constexpr qint32 ES_NUMBER = 0x2000;

// The window's style word for GWL_STYLE; 0 for any other index.
qint32 GetWindowLongA(HWND window, int index);
// Makes newLong the style word and applies what it says; returns the previous word.
qint32 SetWindowLongA(HWND window, int index, qint32 newLong);

} // namespace desktop
