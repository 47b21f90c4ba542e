#pragma once
// The file list: a "File name", a "Folder" and a "Status" column, grid
// lines, several rows selectable, file names editable in place. Files and folders dropped on
// it are offered for adding, and the Delete key asks to remove the selection.
#include <QStringList>
#include <QTableWidget>

// What the last run did with a file.
enum class TFileStatus { None, Waiting, Converting, Converted, ConvertedWithWarnings, Failed, NotConverted };

class TFileListView : public QTableWidget {
    Q_OBJECT

public:
    explicit TFileListView(QWidget* parent);

    void AppendFile(const QString& path);
    // The full path of a row: its folder followed by the (possibly edited)
    // file name.
    QString SourcePath(int row) const;
    // Removes the selected rows, the last first.
    void RemoveSelectedRows();

    // What the last run did with a row: its state, and the output's name or
    // the message as the row's tooltip. The narrow list shows the "Status"
    // column only when scrolled, so the file name carries the state too, as
    // an icon and in its tooltip. Editing a file name clears its row.
    void SetStatus(int row, TFileStatus status, const QString& tip = {});
    TFileStatus Status(int row) const;
    void ClearStatuses();

signals:
    void FilesDropped(const QStringList& paths);
    void DeletePressed();
    // Rows were added, removed or edited.
    void ListChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The files a drop or the "Add" dialog stands for: files as they are, and for
// each folder the picture files inside it and its subfolders, in name order.
QStringList ExpandDroppedPaths(const QStringList& paths);
