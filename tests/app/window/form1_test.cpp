/*
 * Tests the converter's main window by calling its button handlers and by sending it key, focus
 * and drop events. A subclass supplies the file choice and collects the error messages, so a run
 * needs nobody to answer a dialog. A typical test fills Chosen, adds the files with Button1Click,
 * sets the options, runs with Button4Click, and then compares the rows, title, progress bar and
 * the names in a temporary folder. The run reports back through ShowError and the process-wide
 * warning handler, which a test replaces and puts back. The main function creates the QApplication
 * first, because the fixture holds a real window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/window/file_list_view.h"
#include "app/window/form1.h"
#include "app/window/open_picture_dialog.h"
#include "app/window/spin_edit.h"
#include "platform/bitmap.h"
#include "platform/warning.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

// The window with its two dialogs replaced by answers the test gives.
class TTestForm : public TForm1 {
public:
    // Handed out again at each Button1Click until a test changes it, so two calls add the same
    // files twice. An empty list stands for a cancelled dialog.
    QStringList Chosen;
    // Messages in the order they came. Checking for a size of 1 proves that a run shows a single
    // box.
    QStringList Errors;
    // Stays -1 until an error arrives with exactly one row selected. With none or several selected
    // it keeps its value, so a later comparison with the expected row fails.
    int FailedRowShown = -1;

    // The qualified call bypasses the override below and opens the real, blocking box. Whoever
    // calls it must arrange beforehand for something to close the box.
    void ShowRealErrorBox(const QString& message) { TForm1::ShowError(message); }

protected:
    QStringList ChooseFiles() override { return Chosen; }
    // Runs in the middle of Button4Click, the one moment when the state behind the box can be
    // seen. After the handler returns, a window enabled too late would look the same.
    void ShowError(const QString& message) override
    {
        // The run must be over and the window usable when the box shows,
        // with the failed file's row, and only that, selected.
        EXPECT_TRUE(isEnabled());
        EXPECT_EQ(ProgressBar1->value(), 0);
        const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
        if (selected.size() == 1)
            FailedRowShown = selected[0].row();
        Errors << message;
    }
};

// The pixels are never set, because the tests using this file look at names, counts and statuses,
// not at the picture.
void WriteBitmapFile(const std::string& path)
{
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.SaveToFile(path);
}

// Replaces the box's text by typing, as a user would.
void TypeInto(TSpinEdit* box, const QString& text)
{
    // The Delete key is needed for an empty text, where keyClicks sends nothing and the old value
    // would stay. With "95" over "50" the box ends as "95", not as a mix of both.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Each row is added to the selection with the plain Select flag, so {0, 4} leaves both selected; a
// flag that clears first would leave row 4 alone. The Rows flag extends the selection over the
// columns, which selectedRows needs to count a row.
void Select(TFileListView* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// GoogleTest builds a new fixture for each test, so each starts with a fresh window in its
// designed state, and no options, rows or errors carry over.
class Form1Test : public testing::Test {
protected:
    TTestForm Form;
};

TEST_F(Form1Test, StartsAsDesigned)
{
    EXPECT_EQ(Form.windowTitle(), "Zavoruvor 3");
    EXPECT_EQ(Form.size(), QSize(665, 385));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize());
    EXPECT_FALSE(Form.windowFlags() & Qt::WindowMaximizeButtonHint);

    // Geometry is relative to the widget's parent, which is why several groups and buttons can
    // share x = 8. Enabled is the effective state: a widget also counts as disabled when a parent
    // is.
    struct Control {
        QWidget* Widget;
        QRect Geometry;
        bool Enabled;
    };
    const Control controls[] = {
        {Form.ListView1, {8, 20, 385, 293}, true},     {Form.Button1, {8, 320, 121, 25}, true},
        {Form.Button2, {136, 320, 129, 25}, true},     {Form.Button3, {272, 320, 121, 25}, true},
        {Form.Del, {400, 56, 137, 17}, true},          {Form.CheckBox1, {400, 72, 257, 17}, true},
        {Form.GroupBox2, {400, 104, 257, 241}, true},  {Form.CheckBox2, {408, 102, 113, 17}, true},
        {Form.GroupBox3, {8, 24, 241, 113}, true},     {Form.CheckBox3, {8, 88, 225, 17}, false},
        {Form.GroupBox4, {8, 152, 241, 73}, true},     {Form.RadioButton1, {8, 22, 57, 17}, false},
        {Form.RadioButton2, {104, 22, 105, 17}, false}, {Form.SpinEdit1, {8, 40, 57, 22}, false},
        {Form.SpinEdit2, {104, 40, 89, 22}, false},    {Form.ProgressBar1, {8, 352, 561, 25}, true},
        {Form.Button4, {576, 352, 81, 25}, false},
    };
    for (const Control& c : controls) {
        // The trace gives the class alone, so two buttons look alike in it; the expected rectangle
        // in the failure message tells which one is meant.
        SCOPED_TRACE(c.Widget->metaObject()->className());
        EXPECT_EQ(c.Widget->geometry(), c.Geometry);
        EXPECT_EQ(c.Widget->isEnabled(), c.Enabled);
    }
    EXPECT_EQ(Form.ImgFormat->currentText(), "Imagem JPEG (*.jpg)");
    // The four classic targets first, then the web formats.
    QStringList targets;
    for (int i = 0; i < Form.ImgFormat->count(); ++i)
        targets << Form.ImgFormat->itemText(i);
    EXPECT_EQ(targets, (QStringList{"Windows Bitmap (*.bmp)", "CompuServe GIF (*.gif)", "Imagem JPEG (*.jpg)",
                                    "Portable Network Graphic (*.png)", "WebP image (*.webp)",
                                    "AVIF image (*.avif)"}));
    // No preset is chosen at the start. SettingsThatCannotWorkStopTheRunBeforeAnyFile relies on
    // this to get an incomplete setting by switching on CheckBox2 alone.
    EXPECT_EQ(Form.ComboBox2->currentIndex(), -1);
    EXPECT_EQ(Form.ComboBox2->count(), 11);
    EXPECT_FALSE(Form.ComboBox2->isEnabled());
    EXPECT_TRUE(Form.CheckBox1->isChecked());
    EXPECT_FALSE(Form.Del->isChecked());
    EXPECT_FALSE(Form.CheckBox2->isChecked());
    EXPECT_TRUE(Form.RadioButton1->isChecked());
    EXPECT_EQ(Form.SpinEdit1->Value(), 50);
    EXPECT_EQ(Form.SpinEdit2->Value(), 0);
    EXPECT_EQ(Form.ListView1->horizontalHeaderItem(0)->text(), "File name");
    EXPECT_EQ(Form.ListView1->columnWidth(0), 150);
    EXPECT_EQ(Form.ListView1->horizontalHeaderItem(1)->text(), "Folder");
    EXPECT_EQ(Form.ListView1->columnWidth(1), 300);
    EXPECT_EQ(Form.ListView1->horizontalHeaderItem(2)->text(), "Status");
    EXPECT_TRUE(Form.ListView1->showGrid());
    EXPECT_EQ(Form.ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(Form1Test, TabOrderRunsFromTheProgressBarToTheIntegerBoxes)
{
    const QList<QWidget*> order = {Form.ProgressBar1, Form.Button4,      Form.ListView1,    Form.Button1,
                                   Form.Button2,      Form.Button3,      Form.ImgFormat,    Form.Del,
                                   Form.CheckBox1,    Form.GroupBox2,    Form.CheckBox2,    Form.CheckBox3,
                                   Form.ComboBox2,    Form.RadioButton1, Form.RadioButton2, Form.SpinEdit1,
                                   Form.SpinEdit2};
    // Labels and the inner parts of composite controls sit in the chain too.
    for (qsizetype i = 1; i < order.size(); ++i) {
        // Walks on from each listed widget to the next listed one, passing over the others. The
        // focus chain is a ring, so the loop ends at the latest when it comes back to its start.
        // The 17 widgets give 16 pairs; the step from the last back to the first isn't checked.
        QWidget* next = order[i - 1]->nextInFocusChain();
        while (!order.contains(next))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i]) << "after " << i - 1;
    }
}

TEST_F(Form1Test, AddRemoveAndClearKeepApplyInStep)
{
    Form.Chosen = {};
    Form.Button1Click();  // cancelled
    EXPECT_EQ(Form.ListView1->rowCount(), 0);
    EXPECT_FALSE(Form.Button4->isEnabled());

    // Two additions of three files give six rows: duplicates are kept, and rows 3 to 5 repeat rows
    // 0 to 2.
    Form.Chosen = {"/pics/a.tif", "/pics/b.png", "/other/c.pcx"};
    Form.Button1Click();
    Form.Button1Click();
    ASSERT_EQ(Form.ListView1->rowCount(), 6);
    EXPECT_EQ(Form.ListView1->item(2, 0)->text(), "c.pcx");
    EXPECT_EQ(Form.ListView1->item(2, 1)->text(), "/other/");
    EXPECT_EQ(Form.ListView1->SourcePath(3), "/pics/a.tif");
    EXPECT_TRUE(Form.Button4->isEnabled());

    // Removing with nothing selected must leave the list and the Apply button as they were.
    Form.ListView1->clearSelection();
    Form.Button2Click();
    EXPECT_EQ(Form.ListView1->rowCount(), 6);
    EXPECT_TRUE(Form.Button4->isEnabled());

    // The rows are a, b, c, a, b, c, and taking out 0 and 4 leaves b, c, a, c. Removing row 0
    // first and then using the old number 4 would take the last c instead and leave b.png in row
    // 3, which the check below catches.
    Select(Form.ListView1, {0, 4});
    Form.Button2Click();
    ASSERT_EQ(Form.ListView1->rowCount(), 4);
    EXPECT_EQ(Form.ListView1->item(0, 0)->text(), "b.png");
    EXPECT_EQ(Form.ListView1->item(3, 0)->text(), "c.pcx");

    Form.ListView1->selectAll();
    Form.Button2Click();
    EXPECT_EQ(Form.ListView1->rowCount(), 0);
    EXPECT_FALSE(Form.Button4->isEnabled());

    // Chosen still holds the three paths, so the list is filled again before Button3Click empties
    // it.
    Form.Button1Click();
    Form.Button3Click();
    EXPECT_EQ(Form.ListView1->rowCount(), 0);
    EXPECT_FALSE(Form.Button4->isEnabled());
}

TEST_F(Form1Test, DeleteKeyRemovesTheSelectedRows)
{
    Form.Chosen = {"/a/1.bmp", "/a/2.bmp"};
    Form.Button1Click();
    // The second row is selected, so a key handler that removed the first row regardless would
    // leave "2.bmp" and fail.
    Select(Form.ListView1, {1});
    QTest::keyClick(Form.ListView1, Qt::Key_Delete);
    ASSERT_EQ(Form.ListView1->rowCount(), 1);
    EXPECT_EQ(Form.ListView1->item(0, 0)->text(), "1.bmp");
}

TEST_F(Form1Test, ResolutionControlsFollowTheTwoCheckBoxes)
{
    // Reads the four controls anew at each call, so one comparison covers them together after each
    // click.
    auto customEnabled = [this] {
        return std::vector<bool>{Form.RadioButton1->isEnabled(), Form.RadioButton2->isEnabled(),
                                 Form.SpinEdit1->isEnabled(), Form.SpinEdit2->isEnabled()};
    };
    const std::vector<bool> allOn(4, true), allOff(4, false);

    Form.CheckBox2->click();
    EXPECT_TRUE(Form.ComboBox2->isEnabled());
    EXPECT_TRUE(Form.CheckBox3->isEnabled());
    EXPECT_EQ(customEnabled(), allOff);

    Form.CheckBox3->click();
    EXPECT_EQ(customEnabled(), allOn);
    EXPECT_TRUE(Form.ComboBox2->isEnabled());

    // Switching CheckBox2 off disables CheckBox3 but leaves its tick. That tick is why the next
    // click brings the four custom controls back without touching CheckBox3 again.
    Form.CheckBox2->click();
    EXPECT_FALSE(Form.ComboBox2->isEnabled());
    EXPECT_FALSE(Form.CheckBox3->isEnabled());
    EXPECT_TRUE(Form.CheckBox3->isChecked());
    EXPECT_EQ(customEnabled(), allOff);

    Form.CheckBox2->click();
    EXPECT_EQ(customEnabled(), allOn);
}

TEST_F(Form1Test, IntegerBoxesReadTheirTextAndKeepTheirRangeOnLeaving)
{
    // Both boxes start disabled, and a disabled widget ignores key events, so these clicks must
    // come before the typing.
    Form.CheckBox2->click();
    Form.CheckBox3->click();
    // Value gives the number as typed, 95, even outside the range. Only ClampToRange rewrites it,
    // here to 80, and -3 to 0. An emptied box already reads as 0 without clamping.
    TypeInto(Form.SpinEdit1, "95");
    EXPECT_EQ(Form.SpinEdit1->Value(), 95);
    Form.SpinEdit1->ClampToRange();
    EXPECT_EQ(Form.SpinEdit1->text(), "80");
    TypeInto(Form.SpinEdit1, "-3");
    Form.SpinEdit1->ClampToRange();
    EXPECT_EQ(Form.SpinEdit1->Value(), 0);
    TypeInto(Form.SpinEdit1, "");
    EXPECT_EQ(Form.SpinEdit1->Value(), 0);

    // The height box has its own, wider range, so 123456 passes unchanged where the reduction box
    // would stop at 80.
    TypeInto(Form.SpinEdit2, "123456");
    Form.SpinEdit2->ClampToRange();
    EXPECT_EQ(Form.SpinEdit2->Value(), 123456);
}

TEST_F(Form1Test, ApplyBringsTheReductionIntoRangeBeforeTheRun)
{
    TTemporaryFolder folder;
    WriteBitmapFile(folder.File("a.bmp"));
    Form.ImgFormat->setCurrentIndex(0);
    Form.CheckBox2->click();
    Form.CheckBox3->click();
    // The box still says 95 when the run starts, because calling Button4Click directly moves no
    // focus. The handler itself has to clamp, both in the text shown and in the options it reads.
    TypeInto(Form.SpinEdit1, "95");
    Form.Chosen = {QString::fromStdString(folder.File("a.bmp"))};
    Form.Button1Click();
    Form.Button4Click();
    EXPECT_EQ(Form.SpinEdit1->text(), "80");
    EXPECT_EQ(Form.ReadOptions().ReducePercent, 80);
    EXPECT_TRUE(Form.Errors.isEmpty()) << Form.Errors.join("\n").toStdString();
}

// The window on screen and active, so that the keyboard focus really moves.
void ShowActive(QWidget& window)
{
    // The ASSERT_TRUE leaves this helper alone and not the calling test, which goes on, already
    // marked as failed, if the window never becomes active.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(Form1Test, AnEmptiedIntegerBoxReadsZeroOnceTheFocusLeavesIt)
{
    ShowActive(Form);
    Form.CheckBox2->click();
    Form.CheckBox3->click();
    for (TSpinEdit* box : {Form.SpinEdit1, Form.SpinEdit2}) {
        box->setFocus();
        TypeInto(box, "12");
        Form.ImgFormat->setFocus();
        // QTest sends keys straight to the widget, so the text is emptied while the focus is
        // elsewhere. The box then gains and loses the focus without typing, and must still turn
        // the empty text into "0" on leaving.
        TypeInto(box, "");
        box->setFocus();
        Form.ImgFormat->setFocus();
        QApplication::processEvents();
        // Without a real change of focus the two checks below would say nothing about leaving the
        // box, so the test stops here if it didn't happen.
        ASSERT_TRUE(Form.ImgFormat->hasFocus());
        EXPECT_EQ(box->text(), "0");
        EXPECT_EQ(box->Value(), 0);
    }
}

TEST_F(Form1Test, ApplyAfterEmptyingABoxUsesZero)
{
    TTemporaryFolder folder;
    WriteBitmapFile(folder.File("a.bmp"));
    Form.Chosen = {QString::fromStdString(folder.File("a.bmp"))};
    Form.Button1Click();
    ShowActive(Form);
    Form.ImgFormat->setCurrentIndex(3);
    Form.CheckBox2->click();
    Form.CheckBox3->click();

    // "Reduce" emptied: 0 % leaves the picture at its size.
    Form.SpinEdit1->setFocus();
    // The focus stays in the box while Button4Click runs, so the empty text has not yet been
    // replaced by "0" through leaving it. The run must read it as zero by itself.
    TypeInto(Form.SpinEdit1, "");
    Form.Button4Click();
    EXPECT_EQ(Form.ReadOptions().ReducePercent, 0);
    EXPECT_TRUE(Form.Errors.isEmpty()) << Form.Errors.join("\n").toStdString();

    // "Fix height in" emptied: 0 pixels stops the run.
    Form.RadioButton2->click();
    Form.SpinEdit2->setFocus();
    // Leaving the box with 1 in it makes 1 the last accepted value. If the run fell back on that
    // value instead of reading the emptied text, it would go through and no error would appear.
    TypeInto(Form.SpinEdit2, "1");
    Form.SpinEdit1->setFocus();
    Form.SpinEdit2->setFocus();
    TypeInto(Form.SpinEdit2, "");
    Form.Button4Click();
    ASSERT_EQ(Form.Errors.size(), 1);
    // Zero is fine as a reduction but not as a height, so the same empty text gives a normal run
    // above and an error here.
    EXPECT_EQ(Form.Errors[0], "The height in \"Fix height in\" must be at least 1 pixel.");
}

TEST_F(Form1Test, ARunStopsAtTheFirstFailureAndShowsOneError)
{
    TTemporaryFolder folder;
    for (const char* name : {"1.bmp", "2.bmp", "4.bmp"})
        WriteBitmapFile(folder.File(name));
    // Five bytes: the bitmap signature and three more, so the reader recognises the type and then
    // runs out of data within the header.
    WriteWholeFile(folder.File("3.bmp"), {'B', 'M', 1, 2, 3});
    Form.ImgFormat->setCurrentIndex(0);
    // With this box off, a result whose name is taken gets a number: 1.bmp is written as "1
    // (2).bmp" beside its source.
    Form.CheckBox1->setChecked(false);
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp"})
        Form.Chosen << QString::fromStdString(folder.File(name));
    Form.Button1Click();

    Form.Button4Click();
    // There is no "4 (2).bmp", which shows that the run did not go on past the third file. The
    // names are in byte order, where a space comes before a full stop, so "1 (2).bmp" precedes
    // "1.bmp".
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"1 (2).bmp", "1.bmp", "2 (2).bmp", "2.bmp", "3.bmp", "4.bmp"}));
    ASSERT_EQ(Form.Errors.size(), 1);
    EXPECT_EQ(Form.Errors[0], "3.bmp: Stream read error: the file ends early, within its header.");
    // The row counts from 0, so 2 is the row of 3.bmp.
    EXPECT_EQ(Form.FailedRowShown, 2);
    EXPECT_EQ(Form.ListView1->rowCount(), 4);
    EXPECT_TRUE(Form.isEnabled());
    EXPECT_EQ(Form.ProgressBar1->value(), 0);
}

// A warning is shown with its file while the run goes on; closing the window
// then stops the run once the files under way are done, and nothing of the
// files after the stop remains, not even a temporary file.
TEST_F(Form1Test, ClosingDuringARunStopsItAndLeavesNothingOfTheRest)
{
    TTemporaryFolder folder;
    std::vector<uint8_t> damaged = ReadWholeFile(std::string(ZV_TEST_DATA) + "/bmp/rle8.bmp");
    // Losing its last ten bytes leaves a picture that still converts but gives a warning. That is
    // different from the five-byte file elsewhere, which fails.
    damaged.resize(damaged.size() - 10);
    WriteWholeFile(folder.File("damaged.bmp"), damaged);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        WriteBitmapFile(folder.File(name));
    for (const char* name : {"damaged.bmp", "a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        Form.Chosen << QString::fromStdString(folder.File(name));
    Form.Button1Click();
    Form.ImgFormat->setCurrentIndex(1);
    // The window must be visible first, or the later check that it is hidden would pass without
    // any closing.
    Form.show();
    std::vector<std::string> warnings;
    // Closes the window from inside the warning, while Button4Click is still running. The handler
    // refers to local variables of this test, so the previous one must be back in place before
    // they go out of scope.
    const TWarningHandler previous = SetWarningHandler([&](const std::string& text) {
        warnings.push_back(text);
        Form.close();
    });

    Form.Button4Click();
    SetWarningHandler(previous);
    ASSERT_EQ(warnings.size(), 1u);
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the text begins with the file's name.
    EXPECT_EQ(warnings[0].rfind("damaged.bmp: ", 0), 0u) << warnings[0];
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Form.Errors.isEmpty());
    // The file that gave the warning is finished as damaged.gif, while none of the four after it
    // has a result.
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "d.bmp", "damaged.bmp", "damaged.gif"}));
}

// Each row tells what the run did with it; a run that worked leaves the full
// bar and its count in the title until the list or an option changes.
TEST_F(Form1Test, RowsShowTheirStatusAndARunThatWorkedShowsItsCount)
{
    TTemporaryFolder folder;
    std::vector<uint8_t> damaged = ReadWholeFile(std::string(ZV_TEST_DATA) + "/bmp/rle8.bmp");
    damaged.resize(damaged.size() - 10);
    // The four files are chosen to give one status each: 1.bmp converts, the shortened 2.bmp
    // converts with warnings, 3.bmp fails, and 4.bmp is never reached.
    WriteWholeFile(folder.File("2.bmp"), damaged);
    WriteWholeFile(folder.File("3.bmp"), {'B', 'M', 1, 2, 3});
    for (const char* name : {"1.bmp", "4.bmp"})
        WriteBitmapFile(folder.File(name));
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp"})
        Form.Chosen << QString::fromStdString(folder.File(name));
    Form.Button1Click();
    Form.ImgFormat->setCurrentIndex(3);
    // Swallows the warning, since the test reads it from the row's status instead.
    const TWarningHandler previous = SetWarningHandler([](const std::string&) {});
    Form.Button4Click();
    SetWarningHandler(previous);

    // The README's picture of the window is taken here.
    if (const char* screenshot = std::getenv("ZV_WINDOW_SCREENSHOT")) {
        // The failed row is still selected after the run and would stand out in the picture. The
        // window needn't be on screen, as grab renders it directly.
        Form.ListView1->clearSelection();
        Form.grab().save(screenshot);
    }
    const QStringList statuses = {"Converted", "Converted with warnings", "Failed", "Not converted"};
    QList<QImage> icons;
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Form.ListView1->item(row, 2)->text(), statuses[row]);
        // The name tells it too, the "Status" column being out of sight.
        const QTableWidgetItem* name = Form.ListView1->item(row, 0);
        EXPECT_FALSE(name->icon().isNull());
        EXPECT_TRUE(name->toolTip().startsWith(statuses[row])) << name->toolTip().toStdString();
        // QIcon has no comparison of its own, so the icons are drawn at 16 pixels and compared as
        // images, each row against the earlier ones: six pairs for four rows.
        icons << name->icon().pixmap(16).toImage();
        for (int earlier = 0; earlier < row; ++earlier)
            EXPECT_NE(icons[row], icons[earlier]) << "the same icon as row " << earlier;
    }
    EXPECT_EQ(Form.ListView1->item(0, 2)->toolTip().toStdString(), folder.File("1.png"));
    EXPECT_EQ(Form.ListView1->item(0, 0)->toolTip().toStdString(), "Converted\n" + folder.File("1.png"));
    EXPECT_EQ(Form.ListView1->item(2, 2)->toolTip(), "Stream read error: the file ends early, within its header.");
    EXPECT_EQ(Form.ListView1->item(2, 0)->toolTip(), "Failed\nStream read error: the file ends early, within its header.");
    // After a run that failed, the bar and title go back to their resting state; the count is kept
    // for runs that worked.
    EXPECT_EQ(Form.ProgressBar1->value(), 0);
    EXPECT_EQ(Form.windowTitle(), "Zavoruvor 3");

    // Empties the list of its old statuses, then runs the two good files alone, so that the count
    // in the title is 2.
    Form.Button3Click();
    Form.Chosen = {QString::fromStdString(folder.File("1.bmp")), QString::fromStdString(folder.File("4.bmp"))};
    Form.Button1Click();
    Form.Button4Click();
    EXPECT_EQ(Form.ProgressBar1->value(), Form.ProgressBar1->maximum());
    EXPECT_EQ(Form.windowTitle(), "Zavoruvor 3 - 2 converted, 0 with warnings");
    // Changing an option takes back the bar and the title, which speak of the last run as a whole,
    // but a row keeps its own status, as it still tells what happened to that file.
    Form.ImgFormat->setCurrentIndex(0);
    EXPECT_EQ(Form.ProgressBar1->value(), 0);
    EXPECT_EQ(Form.windowTitle(), "Zavoruvor 3");
    EXPECT_EQ(Form.ListView1->item(1, 2)->text(), "Converted");

    // Row 1 held 4.bmp. Once its name is edited the old result no longer belongs to it, so status,
    // icon and hint are cleared together.
    Form.ListView1->item(1, 0)->setText("1.bmp");
    EXPECT_EQ(Form.ListView1->item(1, 2)->text(), "");
    EXPECT_TRUE(Form.ListView1->item(1, 0)->icon().isNull());
    EXPECT_EQ(Form.ListView1->item(1, 0)->toolTip(), "");
}

// The title the window system shows, which on X11 is the window's own title
// with Qt's additions, as "xprop" reads it: _NET_WM_NAME = "title".
std::string SystemTitle(const QWidget& window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "-notype", "_NET_WM_NAME"});
    xprop.waitForFinished();
    const QString answer = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    // Takes everything after the first quote and drops the closing one: _NET_WM_NAME = "Zavoruvor
    // 3" gives Zavoruvor 3. The trimming above has to come first, or the last character dropped
    // would be the line break and the quote would stay.
    return answer.section('"', 1).chopped(1).toStdString();
}

// Qt adds the application's display name to titles on X11 only: run with
// QT_QPA_PLATFORM=xcb on a display to check it.
TEST_F(Form1Test, TitlesOnScreenNameTheProgramOnce)
{
    // Without X11 there is no such window property to read, so the test is skipped rather than
    // failed.
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "needs the X11 platform and xprop";
    TTemporaryFolder folder;
    WriteBitmapFile(folder.File("a.bmp"));
    Form.Chosen = {QString::fromStdString(folder.File("a.bmp"))};
    Form.Button1Click();
    Form.Button4Click();
    Form.show();
    // xprop asks the X server from another process, so the window must really be on screen before
    // it is called.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_EQ(SystemTitle(Form), "Zavoruvor 3 - 1 converted, 0 with warnings");

    std::string boxTitle;
    // Set up before the box opens, because ShowRealErrorBox blocks until it is closed. The timer
    // fires in the box's own event loop, reads the title while the box still exists, and closes it
    // to let the test go on.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        boxTitle = SystemTitle(*box);
        box->close();
    });
    Form.ShowRealErrorBox("a.bmp: Stream read error.");
    // The window's title carries the count of the last run at this point, but the box must show
    // the bare program name.
    EXPECT_EQ(boxTitle, "Zavoruvor 3");
}

TEST_F(Form1Test, SettingsThatCannotWorkStopTheRunBeforeAnyFile)
{
    TTemporaryFolder folder;
    WriteBitmapFile(folder.File("a.bmp"));
    Form.Chosen = {QString::fromStdString(folder.File("a.bmp"))};
    Form.Button1Click();
    Form.ImgFormat->setCurrentIndex(0);
    Form.CheckBox2->click();  // no preset chosen
    Form.Button4Click();
    ASSERT_EQ(Form.Errors.size(), 1);
    // The message has no file name in front, unlike "3.bmp: ..." for a file that failed, because
    // the settings are refused before a file is taken up.
    EXPECT_EQ(Form.Errors[0], "Choose a target resolution in the list, or switch off \"Change resolution\"");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.bmp"});
}

TEST_F(Form1Test, PortableMapsConvertToBitmapsWithTheSamePixels)
{
    TTemporaryFolder folder;
    for (const std::string& fixture : PortableMapFixtures()) {
        // Works on copies, since results are written beside their sources and would otherwise land
        // among the fixtures. A path without a slash is taken whole, as npos + 1 wraps to 0.
        const std::string copy = folder.File(fixture.substr(fixture.rfind('/') + 1));
        WriteWholeFile(copy, ReadWholeFile(fixture));
        Form.Chosen << QString::fromStdString(copy);
    }
    Form.Button1Click();
    Form.ImgFormat->setCurrentIndex(0);
    Form.Button4Click();
    ASSERT_TRUE(Form.Errors.isEmpty()) << Form.Errors.join("\n").toStdString();
    for (const std::string& fixture : PortableMapFixtures()) {
        const std::string name = fixture.substr(fixture.rfind('/') + 1);
        SCOPED_TRACE(name);
        // The result has the source's name with the extension replaced, so "x.ppm" is looked for
        // as "x.bmp". Fixtures therefore need names that differ before the extension.
        EXPECT_EQ(BitmapFileAsRGB(folder.File(name.substr(0, name.rfind('.')) + ".bmp")),
                  ReadWholeFile(ExpectedRGBFileOf(fixture)));
    }
}

// "Add whole folder" closes the dialog with the folder it shows; "Add" then
// adds the picture files inside it.
TEST_F(Form1Test, TheAddDialogCanTakeAWholeFolder)
{
    TTemporaryFolder folder;
    // Empty files will do, because adding goes by the extension and opens no picture here. The
    // capital letters check that case is ignored, and notes.txt must be left out.
    for (const char* name : {"b.PNG", "a.bmp", "notes.txt"})
        WriteWholeFile(folder.File(name), {});
    TOpenPictureDialog dialog(nullptr);
    dialog.setDirectory(QString::fromStdString(folder.Path()));
    // The dialog is never shown or run. Its button is found by its caption, so changing that text
    // means changing it here too.
    QPushButton* wholeFolder = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Add whole folder")
            wholeFolder = button;
    ASSERT_NE(wholeFolder, nullptr);
    wholeFolder->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog returns the folder as one path; it is Button1Click that turns it into files, in
    // name order although b.PNG was written first.
    ASSERT_EQ(dialog.ChosenPaths().size(), 1);

    Form.Chosen = dialog.ChosenPaths();
    Form.Button1Click();
    ASSERT_EQ(Form.ListView1->rowCount(), 2);
    EXPECT_EQ(Form.ListView1->SourcePath(0).toStdString(), folder.File("a.bmp"));
    EXPECT_EQ(Form.ListView1->SourcePath(1).toStdString(), folder.File("b.PNG"));
}

// A folder dropped from a file manager adds the picture files inside it and
// its subfolders in name order; a file dropped with it is added as it is.
TEST_F(Form1Test, DroppedFoldersAddTheirPictureFiles)
{
    TTemporaryFolder folder;
    std::filesystem::create_directories(folder.File("sub/deeper"));
    for (const char* name : {"b.PNG", "a.bmp", "notes.txt", "sub/c.tga", "sub/deeper/d.pcx", "sub/e.doc"})
        WriteWholeFile(folder.File(name), {});
    // The drag events only point to this data and don't own it, so it must outlive both of them
    // and is deleted by hand after the drop.
    auto* dropped = new QMimeData;
    dropped->setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.Path())),
                      QUrl::fromLocalFile(QString::fromStdString(folder.File("notes.txt")))});
    // As in a real drag, the list first gets the enter event, where it can accept the data, and
    // then the drop.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.ListView1->viewport(), &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.ListView1->viewport(), &drop);
    delete dropped;

    QStringList rows;
    for (int row = 0; row < Form.ListView1->rowCount(); ++row)
        rows << Form.ListView1->SourcePath(row);
    const auto path = [&](const char* name) { return QString::fromStdString(folder.File(name)); };
    // notes.txt appears once, at the end: the walk through the folder passes it over, and it comes
    // in through its own URL, in the order of the drop.
    EXPECT_EQ(rows, (QStringList{path("a.bmp"), path("b.PNG"), path("sub/c.tga"), path("sub/deeper/d.pcx"),
                                 path("notes.txt")}));
    EXPECT_TRUE(Form.Button4->isEnabled());
}

// What the program is started with, from the desktop menu (nothing) or by a
// file manager's "Open with" or a terminal (files and folders, possibly
// relative to the working folder), is added as a drop adds it.
TEST_F(Form1Test, StartingPathsAddFilesAndTheFoldersPictureFiles)
{
    // An empty list of paths must leave the window as it started, with nothing to apply.
    Form.AddPaths({});
    EXPECT_EQ(Form.ListView1->rowCount(), 0);
    EXPECT_FALSE(Form.Button4->isEnabled());

    TTemporaryFolder folder;
    std::filesystem::create_directories(folder.File("scans/old"));
    for (const char* name : {"scans/b.tif", "scans/a.PNG", "scans/readme.txt", "scans/old/c.pcx", "photo.jpg"})
        WriteWholeFile(folder.File(name), {});
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is changed just for the one call and
    // restored before the temporary folder goes. The checks below expect full paths, which shows
    // that relative ones are resolved while being added.
    std::filesystem::current_path(folder.Path());
    Form.AddPaths({"scans", "photo.jpg"});
    std::filesystem::current_path(workingFolder);

    QStringList rows;
    for (int row = 0; row < Form.ListView1->rowCount(); ++row)
        rows << Form.ListView1->SourcePath(row);
    const auto path = [&](const char* name) { return QString::fromStdString(folder.File(name)); };
    // The order of the arguments wins over the alphabet: the files from "scans" stay ahead of
    // photo.jpg, and sorting applies within the folder.
    EXPECT_EQ(rows,
              (QStringList{path("scans/a.PNG"), path("scans/b.tif"), path("scans/old/c.pcx"), path("photo.jpg")}));
    EXPECT_TRUE(Form.Button4->isEnabled());
}

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before the first test, as Qt allows no widget without it. It takes its own
    // options out of argv before GoogleTest reads the rest.
    QApplication application(argc, argv);
    NameApplication();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
