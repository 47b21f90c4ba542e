/*
 * Counts nested updates and lets Changed call OnChange only at count zero; ending an update sends
 * no notification itself.
 */
#include "resample/notifiable_persistent.h"

#include "platform/exceptions.h"

void TNotifiablePersistent::Changed()
{
    if (FUpdateCount == 0 && OnChange)
        OnChange(*this);
}

void TNotifiablePersistent::BeginUpdate()
{
    ++FUpdateCount;
}

void TNotifiablePersistent::EndUpdate()
{
    if (FUpdateCount <= 0)
        throw EInvalidOperation("Unpaired TThreadPersistent.EndUpdate");
    --FUpdateCount;
}
