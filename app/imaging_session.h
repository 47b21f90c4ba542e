#pragma once
// The start-up registrations of the picture classes, in the order both front
// ends share, and their withdrawal at the end; with them the metadata
// library's set-up, which must happen before threads convert files.
#include "app/metadata_library.h"

class TImagingSession {
public:
    TImagingSession();
    ~TImagingSession();
    TImagingSession(const TImagingSession&) = delete;
    TImagingSession& operator=(const TImagingSession&) = delete;

private:
    TMetadataLibrary FMetadataLibrary;
};
