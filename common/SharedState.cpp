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
    // A connection a test's close kept open to fold its store once a look let go: closed now unless
    // a look still holds it.
    Database::closeLeftStores();
}

} // namespace kiostra
