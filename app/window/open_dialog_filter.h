#pragma once
// The file types the "Add" dialog offers, in order.
#include <QStringList>
#include <array>

struct TDialogFilter {
    const char* Description;
    const char* Patterns;  // "*.a; *.b"
};

extern const std::array<TDialogFilter, 21> OpenDialogFilters;

// The filter as one string: each description, "|", its patterns, the pairs
// joined by "|".
QString OpenDialogFilterString();
// The same filters in the form the Qt file dialog takes.
QStringList OpenDialogNameFilters();
