/*
 * Extends Qt's file dialog with a preview pane and a button that accepts the whole folder shown. A
 * change of the current entry leads to ShowPreview, which decodes the file at once and puts the
 * result, or the error text, into the label. The button stores the folder and closes the dialog as
 * accepted; ChosenPaths then tells the two ways of accepting apart by whether a folder is stored.
 */
#include "app/window/open_picture_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/window/open_dialog_filter.h"
#include "app/window/picture_preview.h"

namespace {

constexpr int PreviewSide = 200;
// Decoding a huge file on every click would freeze the dialog.
constexpr qint64 LargestPreviewedFile = 64 * 1024 * 1024;

}  // namespace

TOpenPictureDialog::TOpenPictureDialog(QWidget* parent) : QFileDialog(parent), FPreview(new QLabel)
{
    // The preview pane needs the widget-based dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setNameFilters(OpenDialogNameFilters());
    setSizeGripEnabled(true);

    FPreview->setFixedSize(PreviewSide, PreviewSide);
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setFrameShape(QFrame::StyledPanel);
    FPreview->setWordWrap(true);
    auto* wholeFolder = new QPushButton("Add whole folder");
    wholeFolder->setToolTip("Adds every picture file in the folder shown and in its subfolders");
    // Both widgets go into a new column at the right. With four rows, the preview spans rows 1 and
    // 2 and the button takes row 3.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int column = grid->columnCount();
        grid->addWidget(FPreview, 1, column, grid->rowCount() - 2, 1);
        grid->addWidget(wholeFolder, grid->rowCount() - 1, column);
    }
    connect(this, &QFileDialog::currentChanged, this, &TOpenPictureDialog::ShowPreview);
    connect(wholeFolder, &QPushButton::clicked, this, [this] {
        // The folder is stored before done ends the dialog, so ChosenPaths finds it. Calling done
        // directly skips the checks accept makes on the file name box, so nothing need be
        // selected.
        FChosenFolder = directory().absolutePath();
        done(QDialog::Accepted);
    });
}

QStringList TOpenPictureDialog::ChosenPaths() const
{
    return FChosenFolder.isEmpty() ? selectedFiles() : QStringList{FChosenFolder};
}

void TOpenPictureDialog::showEvent(QShowEvent* event)
{
    // Forgets the folder of an earlier showing, which would otherwise hide the files selected this
    // time.
    FChosenFolder.clear();
    QFileDialog::showEvent(event);
}

void TOpenPictureDialog::ShowPreview(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > LargestPreviewedFile) {
        FPreview->clear();
        return;
    }
    QString error;
    const QImage image = LoadPreviewImage(path, &error);
    if (image.isNull()) {
        FPreview->setText(error);
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    // Only shrinks, keeping the proportions: 400 x 100 becomes 200 x 50, while a 32 x 32 icon
    // keeps its size.
    FPreview->setPixmap(image.width() > PreviewSide || image.height() > PreviewSide
                            ? pixmap.scaled(FPreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : pixmap);
    FPreview->setToolTip(QString("%1 x %2").arg(image.width()).arg(image.height()));
}
