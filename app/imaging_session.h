#pragma once
// The start-up registrations of the picture classes, in the order both front
// ends share, and their withdrawal at the end.
class TImagingSession {
public:
    TImagingSession();
    ~TImagingSession();
    TImagingSession(const TImagingSession&) = delete;
    TImagingSession& operator=(const TImagingSession&) = delete;
};
