#pragma once
// The main window: the file list, the target format and options, and the
// batch run behind "Apply". Controls keep the names the window was designed
// with.
#include <QWidget>

#include "app/conversion_options.h"

class TBatchEngine;
class TRunOutputNames;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TFileListView;
class TOpenPictureDialog;
class TSpinEdit;

// Names the program to Qt once the application object exists; the program
// and the window's tests set it up alike.
void NameApplication();

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    void Button1Click();  // "Add"
    void Button2Click();  // "Remove"
    void Button3Click();  // "Clear"
    void Button4Click();  // "Apply": the batch run
    void CheckBox2Click();
    void CheckBox3Click();

    // Converts one file with the options the controls show now; within a
    // run, RunNames keeps outputs off the listed sources and each other.
    void ConvertFile(const QString& sourcePath, TRunOutputNames* runNames = nullptr);
    TConversionOptions ReadOptions() const;
    // Appends rows for files as "Add" does, and enables "Apply".
    void AddFiles(const QStringList& paths);
    // Adds files as they are and, for each folder, the picture files in it
    // and its subfolders: what "Add", a drop and the command line hand over.
    void AddPaths(const QStringList& paths);

    QLabel* Label2;
    TFileListView* ListView1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QLabel* Label1;
    QComboBox* ImgFormat;
    QCheckBox* Del;
    QCheckBox* CheckBox1;
    QGroupBox* GroupBox2;
    QCheckBox* CheckBox2;
    QGroupBox* GroupBox3;
    QLabel* Label7;
    QComboBox* ComboBox2;
    QLabel* Label6;
    QCheckBox* CheckBox3;
    QGroupBox* GroupBox4;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    TSpinEdit* SpinEdit1;
    QLabel* Label4;
    TSpinEdit* SpinEdit2;
    QLabel* Label3;
    QProgressBar* ProgressBar1;
    QPushButton* Button4;
    TOpenPictureDialog* OpenDialog1;

protected:
    // The files, or the folder, the user chose in the dialog; empty when
    // cancelled.
    virtual QStringList ChooseFiles();
    // The error box of a failed run.
    virtual void ShowError(const QString& message);
    // Closing during a run stops it after the files under way.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateFileControls();
    void CreateFormatControls();
    void CreateResolutionControls();
    void SetTabOrder();
    void ConnectHandlers();
    // Answers the row that failed, or -1. The files are converted off the
    // window's thread, which keeps answering meanwhile.
    int RunBatch(QString& failure);
    void ShowFailedRow(int row);
    void ConnectRunSummaryResets();
    void ShowRunSummary(int converted, int withWarnings);
    void ClearRunSummary();

    TBatchEngine* FRunningEngine = nullptr;
    bool FCloseAfterRun = false;
};
