#include "app/window/spin_edit.h"

#include <algorithm>
#include <climits>

TSpinEdit::TSpinEdit(int minValue, int maxValue, int value, QWidget* parent)
    : QSpinBox(parent), FMinValue(minValue), FMaxValue(maxValue)
{
    // The widget itself accepts any integer; the range applies on leaving.
    setRange(INT_MIN, INT_MAX);
    setValue(value);
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int value = cleanText().trimmed().toInt(&ok, 10);
    return ok ? value : FMinValue;
}

void TSpinEdit::ClampToRange()
{
    if (HasRange())
        setValue(std::clamp(Value(), FMinValue, FMaxValue));
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // Left alone, the base class would put the last valid value back for
    // text that is empty or not a number; the box reads such text as its
    // minimum, and shows so.
    const int typed = Value();
    QSpinBox::focusOutEvent(event);
    setValue(typed);
    ClampToRange();
}

void TSpinEdit::stepBy(int steps)
{
    const long long next = static_cast<long long>(Value()) + steps;
    const long long low = HasRange() ? FMinValue : INT_MIN;
    const long long high = HasRange() ? FMaxValue : INT_MAX;
    setValue(static_cast<int>(std::clamp(next, low, high)));
}
