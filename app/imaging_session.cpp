/*
 * Ties the picture format registrations to the lifetime of one object.
 */
#include "app/imaging_session.h"

#include "app/format_table.h"

TImagingSession::TImagingSession()
{
    InitializeFormatList();
}

TImagingSession::~TImagingSession()
{
    FinalizeFormatList();
}
