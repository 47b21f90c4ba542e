#pragma once
// The base of the raster and its samplers: a change notification that a
// series of changes can hold back until it is complete.
#include <functional>

class TNotifiablePersistent {
public:
    using TNotifyEvent = std::function<void(TNotifiablePersistent& sender)>;

    TNotifiablePersistent() = default;
    virtual ~TNotifiablePersistent() = default;
    TNotifiablePersistent(const TNotifiablePersistent&) = delete;
    TNotifiablePersistent& operator=(const TNotifiablePersistent&) = delete;

    // Tells OnChange, unless an update is running.
    virtual void Changed();
    virtual void BeginUpdate();
    // Raises EInvalidOperation "Unpaired TThreadPersistent.EndUpdate" when no
    // update is running.
    virtual void EndUpdate();

    int UpdateCount() const { return FUpdateCount; }

    TNotifyEvent OnChange;

private:
    int FUpdateCount = 0;
};

// BeginUpdate now, EndUpdate when the scope ends, also through an exception.
class TUpdateScope {
public:
    explicit TUpdateScope(TNotifiablePersistent& target) : FTarget(target) { FTarget.BeginUpdate(); }
    ~TUpdateScope() { FTarget.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TNotifiablePersistent& FTarget;
};
