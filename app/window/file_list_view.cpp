/*
 * Shows files as table rows and reports what the user does with them through signals, leaving the
 * adding and removing to whoever listens. AppendFile splits a path into a folder cell and an
 * editable name cell, and SourcePath joins the two again, so an edited name changes which file the
 * row stands for. SetStatus keeps a row's state as a number in its status cell, where Status reads
 * it back. Dropped paths leave unexpanded through FilesDropped; ExpandDroppedPaths turns folders
 * among them into picture files.
 */
#include "app/window/file_list_view.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStyle>
#include <optional>
#include <utility>

#include "app/conversion_options.h"
#include "app/picture_files.h"

namespace {

// The values are the table's column numbers; ColumnCount has to stay last to count them.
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

struct TStatusLook {
    const char* Text;
    // Only outcomes have one: a row under way has nothing to tell yet.
    std::optional<QStyle::StandardPixmap> Icon;
};

TStatusLook LookOf(TFileStatus status)
{
    switch (status) {
    case TFileStatus::None:
        return {"", {}};
    case TFileStatus::Waiting:
        return {"Waiting", {}};
    case TFileStatus::Converting:
        return {"Converting", {}};
    case TFileStatus::Converted:
        return {"Converted", QStyle::SP_DialogApplyButton};
    case TFileStatus::ConvertedWithWarnings:
        return {"Converted with warnings", QStyle::SP_MessageBoxWarning};
    case TFileStatus::Failed:
        return {"Failed", QStyle::SP_MessageBoxCritical};
    case TFileStatus::NotConverted:
        return {"Not converted", QStyle::SP_MediaSkipForward};
    }
    // Reached only by a value outside the enumeration, which then looks like None.
    return {"", {}};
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
    // A renamed row stands for another file, so its old result goes. SetStatus blocks this
    // widget's signals, otherwise its icon and tooltip changes would come back here and wipe each
    // status as it is set.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* changed) {
        if (changed->column() == FileNameColumn) {
            SetStatus(changed->row(), TFileStatus::None);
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
    // SourcePath joins folder and name with nothing between, so the folder must end in a
    // separator: "/a" becomes "/a/", while the root "/" has one already.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    for (const auto& [column, text] : {std::pair{FolderColumn, folder}, std::pair{StatusColumn, QString()}}) {
        auto* fixed = new QTableWidgetItem(text);
        fixed->setFlags(fixed->flags() & ~Qt::ItemIsEditable);
        setItem(row, column, fixed);
    }
    emit ListChanged();
}

void TFileListView::SetStatus(int row, TFileStatus status, const QString& tip)
{
    QTableWidgetItem* name = item(row, FileNameColumn);
    QTableWidgetItem* state = item(row, StatusColumn);
    // The status cell is still missing while AppendFile fills a new row, as the name goes in
    // first.
    if (!name || !state)
        return;
    // Only the widget's signals stop; the model is a separate object and still tells the view to
    // repaint.
    const QSignalBlocker quiet(this);
    const TStatusLook look = LookOf(status);
    state->setText(look.Text);
    state->setToolTip(tip);
    state->setData(Qt::UserRole, static_cast<int>(status));
    name->setIcon(look.Icon ? style()->standardIcon(*look.Icon) : QIcon());
    name->setToolTip(tip.isEmpty() ? look.Text : look.Text + QString("\n") + tip);
}

TFileStatus TFileListView::Status(int row) const
{
    const QTableWidgetItem* state = item(row, StatusColumn);
    // A cell that never had a status holds no number, and toInt then gives 0, which is None.
    return state ? static_cast<TFileStatus>(state->data(Qt::UserRole).toInt()) : TFileStatus::None;
}

void TFileListView::ClearStatuses()
{
    for (int row = 0; row < rowCount(); ++row)
        SetStatus(row, TFileStatus::None);
}

QString TFileListView::SourcePath(int row) const
{
    return item(row, FolderColumn)->text() + item(row, FileNameColumn)->text();
}

void TFileListView::RemoveSelectedRows()
{
    // From the bottom up, a removal moves only rows already checked: with 1 and 2 selected,
    // removing 1 first would shift 2 into its place and skip it.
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

// Replaces the table's own handling, which would judge the position under the pointer by the rules
// for dropping cells.
void TFileListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFileListView::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Links that are not local files are left out, so the emitted list can be empty.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    emit FilesDropped(paths);
}

void TFileListView::keyPressEvent(QKeyEvent* event)
{
    // While a name is being edited, Delete belongs to the text and must not remove the row.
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
        // A path that does not exist is no folder either and stays in the list as a file; repeated
        // paths are kept too.
        if (!info.isDir())
            files << path;
        else
            files << PictureFilesIn(info.absoluteFilePath());
    }
    return files;
}
