/*
 * Decodes a file with the program's loaders, draws the picture onto a bitmap of its size and
 * copies that into a Qt image. A standard exception on the way ends here as a null image, with its
 * text handed over if the caller gave a place for it.
 */
#include "app/window/picture_preview.h"

#include <exception>

#include "app/picture_loading.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture.h"

namespace {

// Expects three bytes per pixel, blue first, and swaps the outer two for Qt's red-first order.
// Rows are fetched singly because QImage pads them to multiples of four bytes.
QImage ToImage(const TBitmap& bitmap)
{
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* source = bitmap.ScanLine(y);
        uchar* target = image.scanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    }
    return image;
}

}  // namespace

QImage LoadPreviewImage(const QString& fileName, QString* error)
{
    try {
        const std::unique_ptr<TPicture> picture = LoadPicture(fileName.toStdString());
        TBitmap bitmap;
        bitmap.SetSize(picture->Width(), picture->Height());
        bitmap.Canvas().Draw(0, 0, *picture->Graphic());
        return ToImage(bitmap);
    } catch (const std::exception& failure) {
        if (error != nullptr)
            *error = QString::fromStdString(failure.what());
        return {};
    }
}
