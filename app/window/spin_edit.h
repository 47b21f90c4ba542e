#pragma once
// An integer box with up and down arrows whose range, when it has one, is
// enforced when the box loses the focus rather than while typing, so a value
// typed out of range is corrected visibly on leaving the box.
#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT

public:
    // Minimum and maximum both 0 means no range.
    TSpinEdit(int minValue, int maxValue, int value, QWidget* parent);

    // The text read as a decimal integer; text that is not one reads as the
    // minimum.
    int Value() const;
    // Replaces a value outside the range by the nearest bound.
    void ClampToRange();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void stepBy(int steps) override;

private:
    bool HasRange() const { return FMinValue != 0 || FMaxValue != 0; }

    int FMinValue;
    int FMaxValue;
};
