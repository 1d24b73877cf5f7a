#pragma once

#include <QString>

// How many pages the pictures need, and the labels and list positions that show it.
namespace setup {

// The least number of pages of rows x columns pictures that holds them all, at least 1.
qint64 pagesRequired(qint64 pictures, int rows, int columns);

QString totalPicturesText(qint64 pictures);
QString totalPagesText(const QString &pages);

// A stored list position: a whole number from 0 to 9, else the default position 4.
int storedListPosition(const QString &stored);

inline constexpr int DefaultListPosition = 4;

} // namespace setup
