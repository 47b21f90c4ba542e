// Zavoruvor 3: the window.
#include <QApplication>
#include <QMessageBox>

#include "app/imaging_session.h"
#include "app/window/form1.h"
#include "platform/warning.h"

int main(int argc, char** argv)
{
    TImagingSession imaging;
    QApplication application(argc, argv);
    NameApplication();
    TForm1 form1;
    // Decoders' warnings interrupt the run with a box the user confirms.
    SetWarningHandler([&form1](const std::string& text) {
        QMessageBox::warning(&form1, "Warning", QString::fromStdString(text));
    });
    // The files and folders a file manager's "Open with" passes (Qt has
    // taken its own options out of the arguments).
    form1.AddPaths(QApplication::arguments().mid(1));
    form1.show();
    const int status = QApplication::exec();
    SetWarningHandler(nullptr);
    return status;
}
