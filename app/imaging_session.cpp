#include "app/imaging_session.h"

#include "readers/startup_formats.h"

TImagingSession::TImagingSession()
{
    InitializeFormatList();
}

TImagingSession::~TImagingSession()
{
    FinalizeFormatList();
}
