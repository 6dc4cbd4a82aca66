#include "common/SharedState.h"

#include "platform/ProcessHook.h"
#include "platform/Recordset.h"

namespace kiostra {

void resetSharedState()
{
    CurrentMinuteStamp = 0;
    CounterTable.reset();
    CounterDatabase.reset();
    EventsLive = false;
    SerenaSequence = 0;
    resetProcessHooks();
}

} // namespace kiostra
