#pragma once

#include <QString>
#include <QStringList>

// Natural order, in which the picture and folder lists are shown: letter case ignored, runs
// of digits compared by value, ties broken by byte order. The same on every machine,
// whatever its locale. A byte that is not UTF-8 sorts after every character, and such bytes
// among themselves by value. Used through picturesIn() and subFoldersIn(); declared apart
// so that the order itself can be checked.
namespace setup {

bool naturalLess(const QString &a, const QString &b);

// The same order, with what each name is compared by worked out once.
void sortNaturally(QStringList &names);

} // namespace setup
