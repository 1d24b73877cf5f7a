#pragma once

#include <QComboBox>

namespace app {

// A pick-only drop-down list: every choice raises entrySelected(), and select() once in the call.
class ListCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit ListCombo(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
        setEditable(false);
        connect(this, &QComboBox::activated, this, &ListCombo::entrySelected);
    }

    // Appends an entry; raises nothing and leaves the list without a selection.
    void append(const QString &text)
    {
        const bool noSelection = currentIndex() < 0;
        addItem(text);
        if (noSelection)
            setCurrentIndex(-1);
    }
    void select(int position)
    {
        setCurrentIndex(position);
        emit entrySelected();
    }
    // -1 until the first selection.
    [[nodiscard]] int selectedPosition() const { return currentIndex(); }
    // The number the selected entry shows.
    [[nodiscard]] int selectedNumber() const { return currentText().toInt(); }

signals:
    void entrySelected();
};

} // namespace app
