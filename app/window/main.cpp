// Zavoruvor 3: the window.
#include <QApplication>

#include "app/imaging_session.h"
#include "app/window/form1.h"

int main(int argc, char** argv)
{
    TImagingSession imaging;
    QApplication application(argc, argv);
    QApplication::setApplicationName("Zavoruvor 3");
    QApplication::setApplicationDisplayName("Zavoruvor 3");
    TForm1 form1;
    form1.show();
    return QApplication::exec();
}
