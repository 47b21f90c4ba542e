#pragma once
// The "Add" dialog: several picture files at once, with a preview of the
// selected file drawn by the program's own loaders.
#include <QFileDialog>

class QLabel;

class TOpenPictureDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TOpenPictureDialog(QWidget* parent);

private:
    void ShowPreview(const QString& path);

    QLabel* FPreview;
};
