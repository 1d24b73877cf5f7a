#include "app/ListCombo.h"

namespace app {

ListCombo::ListCombo(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    // activated() comes only from the user, and also for the entry already selected.
    connect(this, &QComboBox::activated, this, &ListCombo::entrySelected);
}

void ListCombo::append(const QString &text)
{
    const bool noSelection = currentIndex() < 0;
    addItem(text);
    if (noSelection)
        setCurrentIndex(-1);
}

void ListCombo::select(int position)
{
    setCurrentIndex(position);
    emit entrySelected();
}

} // namespace app
