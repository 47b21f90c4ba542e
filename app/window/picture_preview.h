#pragma once
// Pictures decoded by the program's own loaders, shown in Qt.
#include <QImage>
#include <QString>

// The picture in the file as the job would see it, on white; a null image
// when the file cannot be decoded (Error then holds the message).
QImage LoadPreviewImage(const QString& fileName, QString* error = nullptr);
