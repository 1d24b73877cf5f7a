#pragma once

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVariant>

// A small stand-in for the two window-style calls the window relies on: every text field
// carries a style word, and the ES_NUMBER bit in it makes the field take digits only.
namespace desktop {

using HWND = QWidget *;

inline constexpr int GWL_STYLE = -16;
inline constexpr qint32 ES_NUMBER = 0x2000;
inline constexpr char StyleProperty[] = "vellomarWindowStyle";
inline constexpr char DigitsValidatorName[] = "vellomarDigitsOnly";

// The window's style word for GWL_STYLE; 0 for any other index.
inline qint32 GetWindowLongA(HWND window, int index)
{
    if (!window || index != GWL_STYLE)
        return 0;
    return window->property(StyleProperty).value<qint32>();
}

// Makes newLong the style word and applies what it says; returns the previous word.
inline qint32 SetWindowLongA(HWND window, int index, qint32 newLong)
{
    if (!window || index != GWL_STYLE)
        return 0;
    const qint32 previous = GetWindowLongA(window, index);
    window->setProperty(StyleProperty, newLong);
    auto *field = qobject_cast<QLineEdit *>(window);
    const QValidator *current = field ? field->validator() : nullptr;
    const bool ours = current && current->objectName() == QLatin1String(DigitsValidatorName);
    const bool digitsOnly = newLong & ES_NUMBER;
    if (field && digitsOnly && !ours) {
        // Typed and pasted text alike: anything but the digits 0 to 9 is refused.
        auto *validator
            = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field);
        validator->setObjectName(QLatin1String(DigitsValidatorName));
        field->setValidator(validator);
    } else if (!digitsOnly && ours) {
        field->setValidator(nullptr);
        delete current;
    }
    return previous;
}

} // namespace desktop
