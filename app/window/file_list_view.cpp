#include "app/window/file_list_view.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalBlocker>
#include <utility>

#include "app/conversion_options.h"
#include "app/picture_files.h"

namespace {

enum TColumn { FileNameColumn, FolderColumn, StatusColumn, ColumnCount };

// The picture files of a folder and its subfolders; a folder that cannot be
// read adds nothing to the list.
QStringList PictureFilesIn(const QString& folder)
{
    QStringList files;
    try {
        for (const std::string& file : PictureFilesInFolder(folder.toStdString(), true))
            files << QString::fromStdString(file);
    } catch (const EConversionError&) {
    }
    return files;
}

}  // namespace

TFileListView::TFileListView(QWidget* parent) : QTableWidget(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({"File name", "Folder", "Status"});
    setColumnWidth(FileNameColumn, 150);
    setColumnWidth(FolderColumn, 300);
    setColumnWidth(StatusColumn, 160);
    // The status column lies beyond the list's width: scrolling reaches it smoothly.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    // One line of text a row, as a report list shows it.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* changed) {
        if (changed->column() == FileNameColumn) {
            SetStatus(changed->row(), {});
            emit ListChanged();
        }
    });
}

void TFileListView::AppendFile(const QString& path)
{
    const QFileInfo info(path);
    const int row = rowCount();
    insertRow(row);
    setItem(row, FileNameColumn, new QTableWidgetItem(info.fileName()));
    QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    for (const auto& [column, text] : {std::pair{FolderColumn, folder}, std::pair{StatusColumn, QString()}}) {
        auto* fixed = new QTableWidgetItem(text);
        fixed->setFlags(fixed->flags() & ~Qt::ItemIsEditable);
        setItem(row, column, fixed);
    }
    emit ListChanged();
}

void TFileListView::SetStatus(int row, const QString& status, const QString& tip)
{
    if (QTableWidgetItem* cell = item(row, StatusColumn)) {
        const QSignalBlocker quiet(this);
        cell->setText(status);
        cell->setToolTip(tip);
    }
}

QString TFileListView::Status(int row) const
{
    const QTableWidgetItem* cell = item(row, StatusColumn);
    return cell ? cell->text() : QString();
}

void TFileListView::ClearStatuses()
{
    for (int row = 0; row < rowCount(); ++row)
        SetStatus(row, {});
}

QString TFileListView::SourcePath(int row) const
{
    return item(row, FolderColumn)->text() + item(row, FileNameColumn)->text();
}

void TFileListView::RemoveSelectedRows()
{
    for (int row = rowCount() - 1; row >= 0; --row)
        if (selectionModel()->isRowSelected(row, QModelIndex()))
            removeRow(row);
    emit ListChanged();
}

void TFileListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFileListView::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    emit FilesDropped(paths);
}

void TFileListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        emit DeletePressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

QStringList ExpandDroppedPaths(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir())
            files << path;
        else
            files << PictureFilesIn(info.absoluteFilePath());
    }
    return files;
}
