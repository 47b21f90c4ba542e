/*
 * Keeps the picture types in one table and renders it in two forms: a single string parted by
 * bars, and a list with one entry per type for Qt's file dialog. Both functions walk the table in
 * order, so the first entry, which gathers the patterns of the others, also comes first in either
 * result. Each call builds its result anew from the constant table.
 */
#include "app/window/open_dialog_filter.h"

#include <QRegularExpression>

// The count is part of the type declared in the header, so a new type changes it in both places. A
// new pattern also goes into the first entry by hand, since nothing derives that list from the
// rest.
const std::array<TDialogFilter, 21> OpenDialogFilters = {{
    {"Todas os formatos",
     "*.rla; *.rpf; *.cel; *.pic; *.avif; *.cut; *.eps; *.heic; *.heif; *.hif; *.jfif; *.jpe; *.jpeg; *.jpg; "
     "*.pcd; *.psp; *.pdd; *.psd; *.pbm; *.pgm; *.ppm; *.png; *.bw; *.rgb; *.rgba; *.sgi; *.fax; *.tif; *.tiff; "
     "*.icb; *.tga; *.vda; *.vst; *.win; *.webp; *.bmp; *.dib; *.rle; *.ico; *.emf; *.wmf; *.pcc; *.pcx; *.scr"},
    {"Alias/Wavefront images (*.rla; *.rpf)", "*.rla; *.rpf"},
    {"Autodesk images (*.cel; *.pic)", "*.cel; *.pic"},
    {"AVIF images (*.avif)", "*.avif"},
    {"Dr. Halo images (*.cut)", "*.cut"},
    {"Encapsulated Postscript images (*.eps)", "*.eps"},
    {"HEIF images (*.heic; *.heif; *.hif)", "*.heic; *.heif; *.hif"},
    {"JPG images (*.jfif; *.jpe; *.jpeg; *.jpg)", "*.jfif; *.jpe; *.jpeg; *.jpg"},
    {"Kodak Photo-CD images (*.pcd)", "*.pcd"},
    {"Paintshop Pro images (*.psp)", "*.psp"},
    {"Photoshop images (*.pdd; *.psd)", "*.pdd; *.psd"},
    {"Portable map images (*.pbm; *.pgm; *.ppm)", "*.pbm; *.pgm; *.ppm"},
    {"Portable network graphic images (*.png)", "*.png"},
    {"SGI images (*.bw; *.rgb; *.rgba; *.sgi)", "*.bw; *.rgb; *.rgba; *.sgi"},
    {"Tagged image file format images (*.fax; *.tif; *.tiff)", "*.fax; *.tif; *.tiff"},
    {"Truevision images (*.icb; *.tga; *.vda; *.vst; *.win)", "*.icb; *.tga; *.vda; *.vst; *.win"},
    {"WebP images (*.webp)", "*.webp"},
    {"Windows bitmaps (*.bmp; *.dib; *.rle)", "*.bmp; *.dib; *.rle"},
    {"Windows icons (*.ico)", "*.ico"},
    {"Windows metafiles (*.emf; *.wmf)", "*.emf; *.wmf"},
    {"ZSoft Paintbrush images (*.pcc; *.pcx; *.scr)", "*.pcc; *.pcx; *.scr"},
}};

namespace {

// Trims the blank after each semicolon, so "*.a; *.b" gives "*.a" and "*.b".
QStringList SplitPatterns(const char* patterns)
{
    QStringList list = QString::fromLatin1(patterns).split(';', Qt::SkipEmptyParts);
    for (QString& pattern : list)
        pattern = pattern.trimmed();
    return list;
}

}  // namespace

QString OpenDialogFilterString()
{
    QStringList pairs;
    for (const TDialogFilter& filter : OpenDialogFilters)
        pairs << QString::fromLatin1(filter.Description) + "|" + QString::fromLatin1(filter.Patterns);
    // The bar parts descriptions from patterns as well as pair from pair, so no text in the table
    // may contain one.
    return pairs.join('|');
}

QStringList OpenDialogNameFilters()
{
    // Qt reads the patterns from the last parentheses of each entry, separated
    // by spaces, so the description's own list gives way to that form.
    static const QRegularExpression trailingList(QStringLiteral("\\s*\\([^()]*\\)$"));
    QStringList filters;
    for (const TDialogFilter& filter : OpenDialogFilters) {
        QString description = QString::fromLatin1(filter.Description);
        // Turns "AVIF images (*.avif)" into "AVIF images", dropping the blank before the
        // parenthesis too; the first entry has no such list and stays whole.
        description.remove(trailingList);
        filters << description + " (" + SplitPatterns(filter.Patterns).join(' ') + ")";
    }
    return filters;
}
