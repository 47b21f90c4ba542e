#pragma once
// The "Add" dialog: several picture files at once, with a preview of the
// selected file drawn by the program's own loaders, or the whole folder shown.
#include <QFileDialog>

class QLabel;

class TOpenPictureDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TOpenPictureDialog(QWidget* parent);

    // After an accepted dialog: the files selected, or the folder when
    // "Add whole folder" closed it.
    QStringList ChosenPaths() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPreview(const QString& path);

    QLabel* FPreview;
    QString FChosenFolder;
};
