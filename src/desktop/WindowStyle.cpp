/*
 * Keeps a style word on each widget as a dynamic property and turns its ES_NUMBER bit into a
 * digits-only validator on line edits. Setting stores the word, then applies it; reading returns
 * only what was stored, so a widget never set gives 0.
 */
#include "desktop/WindowStyle.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVariant>

namespace desktop {

namespace {

constexpr char StyleProperty[] = "vellomarWindowStyle";
constexpr char DigitsValidatorName[] = "vellomarDigitsOnly";

void applyNumberStyle(QWidget *window, bool digitsOnly)
{
    auto *field = qobject_cast<QLineEdit *>(window);
    if (!field)
        return;
    const QValidator *current = field->validator();
    // Recognised by object name, so clearing the bit leaves a validator from elsewhere alone, and
    // setting it twice installs only one.
    const bool ours = current && current->objectName() == QLatin1String(DigitsValidatorName);
    if (digitsOnly && !ours) {
        // Typed and pasted text alike: anything but the digits 0 to 9 is refused.
        auto *validator
            = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field);
        validator->setObjectName(QLatin1String(DigitsValidatorName));
        field->setValidator(validator);
    } else if (!digitsOnly && ours) {
        field->setValidator(nullptr);
        // The field does not delete a validator it lets go of; as its child it would otherwise
        // stay until the field is destroyed.
        delete current;
    }
}

} // namespace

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
    applyNumberStyle(window, newLong & ES_NUMBER);
    return previous;
}

} // namespace desktop
