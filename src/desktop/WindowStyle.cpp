#include "desktop/WindowStyle.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVariant>

namespace desktop {

constexpr char StyleProperty[] = "vellomarWindowStyle";
constexpr char DigitsValidatorName[] = "vellomarDigitsOnly";

qint32 GetWindowLongA(HWND window, int index)
{
    if (!window || index != GWL_STYLE)
        return 0;
    return window->property(StyleProperty).value<qint32>();
}

qint32 SetWindowLongA(HWND window, int index, qint32 newLong)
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
