/*
 * Builds a fixed-size window and converts the listed files with the options its controls show.
 * "Apply" checks the options, disables the window and calls RunBatch, which runs the engine on a
 * second thread while a local event loop keeps the window's thread answering. TWindowReport brings
 * each result back to that thread, and its totals are read once the run has been joined.
 * FRunningEngine is set only during a run: it makes closeEvent cancel instead of close, and keeps
 * ClearRunSummary from touching the progress bar. A close asked for meanwhile is remembered in
 * FCloseAfterRun and carried out afterwards.
 */
#include "app/window/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_engine.h"
#include "app/conversion_job.h"
#include "app/run_output_names.h"
#include "app/user_message.h"
#include "app/window/file_list_view.h"
#include "app/window/open_picture_dialog.h"
#include "app/window/spin_edit.h"
#include "platform/file_names.h"
#include "platform/warning.h"

namespace {

constexpr const char* ApplicationTitle = "Zavoruvor 3";
constexpr int ClientWidth = 665;
constexpr int ClientHeight = 385;

// Labels take the size of their text.
template <typename Widget>
Widget* Place(Widget* widget, int left, int top)
{
    // The widget is returned, here and below, so that creating, placing and storing a control fit
    // in one expression.
    widget->move(left, top);
    widget->adjustSize();
    return widget;
}

template <typename Widget>
Widget* Place(Widget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Drop-down lists are as high as their font makes them.
template <typename Widget>
Widget* PlaceWithWidth(Widget* widget, int left, int top, int width)
{
    return Place(widget, left, top, width, widget->sizeHint().height());
}

// Shows the wait cursor while a file converts, whatever way the job ends.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; a copy of
    // this object would restore once too often.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// No display name: the X11 platform would add it to every title, and the
// window's titles start with the name already.
void NameApplication()
{
    QApplication::setApplicationName(ApplicationTitle);
    // Lets the desktop match the window to its installed entry and icon.
    QApplication::setDesktopFileName("zavoruvor");
}

// Controls are created first because SetTabOrder and ConnectHandlers use their pointers.
// Connecting last also means that the starting values set here call no handler.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName("Form1");
    setWindowTitle(ApplicationTitle);
    // The designed font first, then fonts of about its width, so captions fit
    // their fixed boxes where it is not installed.
    QFont font;
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Nimbus Sans", "Liberation Sans", "Arial",
                      "DejaVu Sans Condensed"});
    // Pixels rather than points, because the controls have fixed pixel sizes and the text must not
    // grow with the screen's resolution setting.
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(ClientWidth, ClientHeight);
    move(196, 111);

    CreateFileControls();
    CreateFormatControls();
    CreateResolutionControls();
    ProgressBar1 = Place(new QProgressBar(this), 8, 352, 561, 25);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Button4 = Place(new QPushButton("Apply", this), 576, 352, 81, 25);
    // Enabled by AddFiles once the list has a row, and disabled again when the list becomes empty.
    Button4->setEnabled(false);
    OpenDialog1 = new TOpenPictureDialog(this);
    SetTabOrder();
    ConnectHandlers();
}

void TForm1::CreateFileControls()
{
    Label2 = Place(new QLabel("File list:", this), 8, 4);
    ListView1 = Place(new TFileListView(this), 8, 20, 385, 293);
    Button1 = Place(new QPushButton("Add", this), 8, 320, 121, 25);
    Button2 = Place(new QPushButton("Remove", this), 136, 320, 129, 25);
    Button3 = Place(new QPushButton("Clear", this), 272, 320, 121, 25);
}

void TForm1::CreateFormatControls()
{
    Label1 = Place(new QLabel("Target format:", this), 400, 8);
    ImgFormat = PlaceWithWidth(new QComboBox(this), 400, 24, 257);
    // An entry's position is its TTargetFormat value: the line below selects by it and ReadOptions
    // casts it back, so both must keep the same order.
    for (const TTargetFormatInfo& format : TargetFormats)
        ImgFormat->addItem(format.ItemText);
    ImgFormat->setCurrentIndex(static_cast<int>(TTargetFormat::Jpeg));
    Del = Place(new QCheckBox("Delete original files", this), 400, 56, 137, 17);
    CheckBox1 = Place(new QCheckBox("Overwrite files", this), 400, 72, 257, 17);
    CheckBox1->setChecked(true);
}

void TForm1::CreateResolutionControls()
{
    GroupBox2 = Place(new QGroupBox(this), 400, 104, 257, 241);
    // Sits on the frame's top edge as its caption.
    CheckBox2 = Place(new QCheckBox("Change resolution", this), 408, 102, 113, 17);
    // Without a background of its own, the frame's line would show through the caption.
    CheckBox2->setAutoFillBackground(true);
    CheckBox2->raise();

    GroupBox3 = Place(new QGroupBox("Options:", GroupBox2), 8, 24, 241, 113);
    Label7 = Place(new QLabel("Target rresolution:", GroupBox3), 8, 24);
    ComboBox2 = PlaceWithWidth(new QComboBox(GroupBox3), 8, 40, 225);
    for (const char* item : PresetItems)
        ComboBox2->addItem(item);
    // No preset is chosen at first; ReadOptions then hands on -1 as PresetIndex.
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEnabled(false);
    Label6 = Place(new QLabel("Recomended in 4:3 images", GroupBox3), 8, 64);
    CheckBox3 = Place(new QCheckBox("Use custom options", GroupBox3), 8, 88, 225, 17);
    CheckBox3->setEnabled(false);

    GroupBox4 = Place(new QGroupBox("Custom options:", GroupBox2), 8, 152, 241, 73);
    RadioButton1 = Place(new QRadioButton("Reduce", GroupBox4), 8, 22, 57, 17);
    RadioButton1->setChecked(true);
    RadioButton2 = Place(new QRadioButton("Fix height in", GroupBox4), 104, 22, 105, 17);
    SpinEdit1 = Place(new TSpinEdit(0, MaxReducePercent, 50, GroupBox4), 8, 40, 57, 22);
    Label4 = Place(new QLabel("%", GroupBox4), 72, 44);
    SpinEdit2 = Place(new TSpinEdit(0, 0, 0, GroupBox4), 104, 40, 89, 22);
    Label3 = Place(new QLabel("pixels", GroupBox4), 200, 44);
    // These four go on and off together in CheckBox3Click; they start off because both boxes above
    // them start unticked.
    for (QWidget* control : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                             static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(SpinEdit2)})
        control->setEnabled(false);
}

void TForm1::SetTabOrder()
{
    const QList<QWidget*> order = {ProgressBar1, Button4,      ListView1,    Button1,   Button2,   Button3,
                                   ImgFormat,    Del,          CheckBox1,    GroupBox2, CheckBox2, CheckBox3,
                                   ComboBox2,    RadioButton1, RadioButton2, SpinEdit1, SpinEdit2};
    // Each call puts the second widget right after the first, so the chain has to be linked from
    // front to back.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::ConnectHandlers()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    // Clicked comes from the user only, not from setChecked, so code that ticks these boxes itself
    // must call the handler to update the dependent controls.
    connect(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::clicked, this, &TForm1::CheckBox3Click);
    connect(ListView1, &TFileListView::FilesDropped, this, &TForm1::AddPaths);
    connect(ListView1, &TFileListView::DeletePressed, this, &TForm1::Button2Click);
    ConnectRunSummaryResets();
}

// A run's summary stands until the list or an option changes.
void TForm1::ConnectRunSummaryResets()
{
    connect(ListView1, &TFileListView::ListChanged, this, &TForm1::ClearRunSummary);
    for (QComboBox* box : {ImgFormat, ComboBox2})
        connect(box, &QComboBox::currentIndexChanged, this, &TForm1::ClearRunSummary);
    // Toggled, unlike clicked, also comes when code changes a box, so the summary goes in that
    // case too.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{Del, CheckBox1, CheckBox2, CheckBox3,
                                                                           RadioButton1, RadioButton2})
        connect(button, &QAbstractButton::toggled, this, &TForm1::ClearRunSummary);
    for (TSpinEdit* box : {SpinEdit1, SpinEdit2})
        connect(box, &QSpinBox::valueChanged, this, &TForm1::ClearRunSummary);
}

QStringList TForm1::ChooseFiles()
{
    return OpenDialog1->exec() == QDialog::Accepted ? OpenDialog1->ChosenPaths() : QStringList();
}

void TForm1::ShowError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, message, QMessageBox::Ok, this);
    box.exec();
}

void TForm1::AddFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        ListView1->AppendFile(path);
    // A cancelled dialog hands over an empty list and must not enable "Apply" on an empty table.
    if (!paths.isEmpty())
        Button4->setEnabled(true);
}

void TForm1::AddPaths(const QStringList& paths)
{
    AddFiles(ExpandDroppedPaths(paths));
}

void TForm1::Button1Click()
{
    AddPaths(ChooseFiles());
}

void TForm1::Button2Click()
{
    if (ListView1->rowCount() > 0)
        ListView1->RemoveSelectedRows();
    // "Apply" stays enabled as long as a row is left. The Delete key comes through here as well.
    if (ListView1->rowCount() == 0)
        Button4->setEnabled(false);
}

void TForm1::Button3Click()
{
    ListView1->setRowCount(0);
    Button4->setEnabled(false);
    // Setting the row count directly does not emit ListChanged, so the summary has to be cleared
    // by hand.
    ClearRunSummary();
}

void TForm1::CheckBox2Click()
{
    CheckBox3->setEnabled(CheckBox2->isChecked());
    ComboBox2->setEnabled(CheckBox2->isChecked());
    // The custom controls depend on both boxes, so they are worked out again here.
    CheckBox3Click();
}

void TForm1::CheckBox3Click()
{
    // CheckBox3 keeps its tick while disabled, so its state alone is not enough: with both ticked,
    // unticking CheckBox2 must still turn the custom controls off.
    const bool custom = CheckBox3->isChecked() && CheckBox2->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                             static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(SpinEdit2)})
        control->setEnabled(custom);
}

// Disabled controls are read like the others, so UseCustomOptions can be true while
// ChangeResolution is false; TargetSize looks at ChangeResolution first. Members not named here,
// such as Bound, keep their defaults. The named ones must follow the order of their declaration,
// as the language demands.
TConversionOptions TForm1::ReadOptions() const
{
    return {
        .Format = static_cast<TTargetFormat>(ImgFormat->currentIndex()),
        .DeleteOriginals = Del->isChecked(),
        .Overwrite = CheckBox1->isChecked(),
        .ChangeResolution = CheckBox2->isChecked(),
        .UseCustomOptions = CheckBox3->isChecked(),
        .Reduce = RadioButton1->isChecked(),
        .FixHeight = RadioButton2->isChecked(),
        .ReducePercent = SpinEdit1->Value(),
        .FixedHeight = SpinEdit2->Value(),
        .PresetIndex = ComboBox2->currentIndex(),
    };
}

void TForm1::ConvertFile(const QString& sourcePath, TRunOutputNames* runNames)
{
    TWaitCursor waitCursor;
    // The leading colons pick the free function; without them the name would mean this method. The
    // work is done on the calling thread, whereas RunBatch goes through the engine.
    const TConversionResult result = ::ConvertFile(sourcePath.toStdString(), ReadOptions(), runNames);
    // Decoders' warnings have been shown as they came.
    if (result.Original.KeptAgainstRequest())
        ShowWarning(KeptOriginalMessage(result.Original));
}

void TForm1::Button4Click()
{
    // "Apply" takes the focus, and a box that loses it comes into its range.
    Button4->setFocus();
    SpinEdit1->ClampToRange();
    // Checked before any row is marked or the window disabled, so refused options leave the list
    // as it was.
    try {
        CheckOptions(ReadOptions());
    } catch (const std::exception& error) {
        ShowError(QString::fromStdString(AsSentence(error.what())));
        return;
    }
    // Results come back by row number, so the list must not change while RunBatch lets events
    // through.
    setEnabled(false);
    QString failure;
    const int failedRow = RunBatch(failure);
    if (failedRow >= 0)
        ProgressBar1->setValue(0);
    setEnabled(true);
    // The earlier close was ignored because the engine was running. It is gone now, so this one
    // gets through, and a failure is not shown in a window about to go.
    if (FCloseAfterRun) {
        close();
        return;
    }
    if (failedRow >= 0) {
        // Selected before the error box opens, since the box holds up this method until it is
        // dismissed.
        ShowFailedRow(failedRow);
        ShowError(failure);
    }
}

namespace {

// Carries what the run reports over to the window's thread, where it shows
// warnings, marks each row's status, counts committed files on the progress
// bar and keeps the failure.
class TWindowReport : public TBatchObserver {
public:
    TWindowReport(TForm1& form, const std::vector<std::string>& sources) : FForm(form), FSources(sources) {}

    void Waiting(size_t index) override
    {
        // The engine's Waiting call is shown as Converting; the list's own Waiting state was set
        // by RunBatch for all rows beforehand.
        OnWindowThread([&] { FForm.ListView1->SetStatus(static_cast<int>(index), TFileStatus::Converting); });
    }

    void Converted(size_t index, const TConversionResult& result) override
    {
        OnWindowThread([&] {
            const std::string name = ExtractFileName(FSources[index]);
            // Warnings are shown first and then repeated in the row's tooltip, where they can
            // still be read after the run.
            for (const std::string& warning : result.Warnings)
                ShowWarning(name + ": " + warning);
            if (result.Original.KeptAgainstRequest())
                ShowWarning(name + ": " + KeptOriginalMessage(result.Original));
            // The tooltip starts with the output's path, followed by the original's fate if there
            // is something to say, then warnings and notes, one a line.
            QString tip = QString::fromStdString(result.OutputPath);
            if (const std::string removed = RemovedOriginalText(result.Original.Fate); !removed.empty())
                tip += "\n" + QString::fromStdString(removed);
            for (const std::string& warning : result.Warnings)
                tip += "\n" + QString::fromStdString(warning);
            for (const std::string& note : result.Notes)
                tip += "\n" + QString::fromStdString(note);
            FForm.ListView1->SetStatus(
                static_cast<int>(index), result.Warned() ? TFileStatus::ConvertedWithWarnings : TFileStatus::Converted,
                tip);
            // RunBatch set the bar's maximum to the number of rows, so one step is one file: after
            // 3 of 5 files it stands at 3 of 5.
            FForm.ProgressBar1->setValue(FForm.ProgressBar1->value() + 1);
        });
        ++ConvertedFiles;
        WithWarnings += result.Warned() ? 1 : 0;
    }

    void Failed(size_t index, const TFailedConversion& failure) override
    {
        FailedRow = static_cast<int>(index);
        // The row's tooltip gets the bare sentence, since the row already names its file; the
        // error box needs the name in front, as in "a.png: Disk full."
        const QString sentence = QString::fromStdString(AsSentence(failure.Message));
        // The error box, shown after the run, says which file it is about.
        Failure = QString::fromStdString(ExtractFileName(FSources[index])) + ": " + sentence;
        OnWindowThread([&] { FForm.ListView1->SetStatus(FailedRow, TFileStatus::Failed, sentence); });
    }

    // Stays -1 when no file fails, which RunBatch and Button4Click take as success. These four are
    // plain members, so RunBatch reads them only after joining the thread.
    int FailedRow = -1;
    QString Failure;
    int ConvertedFiles = 0;
    int WithWarnings = 0;

private:
    // Waits until done: a warning box holds the run, as it always has.
    template <class Function>
    void OnWindowThread(Function function)
    {
        // Because the caller waits, the functions may use its locals by reference. Calling this on
        // the window's own thread would deadlock, so the engine must report from another one.
        QMetaObject::invokeMethod(&FForm, function, Qt::BlockingQueuedConnection);
    }

    TForm1& FForm;
    // Not a copy: the list in RunBatch has to outlive this object. It is filled in row order, so
    // one index serves both the list and the table.
    const std::vector<std::string>& FSources;
};

}  // namespace

int TForm1::RunBatch(QString& failure)
{
    const int count = ListView1->rowCount();
    std::vector<std::string> sources;
    // Paths are collected here because widgets may be used only on the window's thread. The engine
    // works from this list, not from the table.
    for (int row = 0; row < count; ++row) {
        sources.push_back(ListView1->SourcePath(row).toStdString());
        ListView1->SetStatus(row, TFileStatus::Waiting);
    }
    // A range of 0 to 0 would turn the bar into a busy indicator; "Apply" is disabled for an empty
    // list.
    ProgressBar1->setRange(0, count);
    ProgressBar1->setValue(0);
    // Options are read once, so all files of a run are converted alike.
    TBatchEngine engine({ReadOptions(), DefaultJobCount(), false});
    TWindowReport report(*this, sources);
    QEventLoop waiting;
    // Set before the thread starts, so a close at any moment of the run finds the engine to
    // cancel.
    FRunningEngine = &engine;
    std::thread run([&] {
        engine.Run(sources, report);
        // Queued, so that the loop's own thread carries it out. Should the engine finish before
        // exec begins, the request waits for the loop, where a direct quit would be lost.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // This loop also serves the report's blocking calls; joining straight away would leave both
    // threads waiting for each other.
    waiting.exec();
    run.join();
    // The engine is a local object, so the pointer must not outlive this method; closeEvent would
    // call through it.
    FRunningEngine = nullptr;
    // Rows the run never finished, after a failure or a cancel, would otherwise go on claiming to
    // be waiting or converting.
    for (int row = 0; row < count; ++row)
        if (ListView1->Status(row) == TFileStatus::Waiting || ListView1->Status(row) == TFileStatus::Converting)
            ListView1->SetStatus(row, TFileStatus::NotConverted);
    // A failed run gets the error box instead, and a cancelled one ends with the window closing.
    if (report.FailedRow < 0 && !FCloseAfterRun)
        ShowRunSummary(report.ConvertedFiles, report.WithWarnings);
    failure = report.Failure;
    return report.FailedRow;
}

// Until the list or an option changes: the full bar and the count in the title.
void TForm1::ShowRunSummary(int converted, int withWarnings)
{
    ProgressBar1->setValue(ProgressBar1->maximum());
    // The second number is part of the first: five files, one of them with warnings, read "5
    // converted, 1 with warnings".
    setWindowTitle(QString("%1 - %2 converted, %3 with warnings").arg(ApplicationTitle).arg(converted).arg(withWarnings));
}

void TForm1::ClearRunSummary()
{
    // During a run the bar counts files, and a reset would lose that count.
    if (FRunningEngine)
        return;
    ProgressBar1->setValue(0);
    setWindowTitle(ApplicationTitle);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!FRunningEngine) {
        QWidget::closeEvent(event);
        return;
    }
    // The window has to stay until the run ends, because RunBatch and its report still use it. So
    // the event is ignored, and Button4Click closes the window once RunBatch has returned.
    FRunningEngine->Cancel();
    FCloseAfterRun = true;
    event->ignore();
}

// The user sees which file the error box is about.
void TForm1::ShowFailedRow(int row)
{
    ListView1->clearSelection();
    ListView1->selectRow(row);
    // The failed row may lie outside the visible part of a long list; column 0 holds its file
    // name.
    ListView1->scrollToItem(ListView1->item(row, 0));
}
