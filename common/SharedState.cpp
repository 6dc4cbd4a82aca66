#include "common/SharedState.h"

#include "platform/Environment.h"
#include "platform/ProcessHook.h"
#include "platform/Recordset.h"

namespace kiostra {

std::string currentStorePath()
{
    if (StoreDatabaseFile.empty())
        return {};
    std::string file = StoreDatabaseFile;
    if (!file.empty() && (file.front() == '\\' || file.front() == '/'))
        file.erase(0, 1);
    return (env::programDir() / file).string();
}

void resetSharedState()
{
    StoreDatabaseFile.clear();
    StoreFileList.clear();
    CurrentMinuteStamp = 0;
    CounterTable.reset();
    CounterDatabase.reset();
    FourDecimalPrices = false;
    SalesWindowOpen = EventsLive = false;
    DateFrom = QDate();
    PaymentMode = 0;
    ConfirmAnswer = 0;
    DocumentToChange = 0;
    ChangeMode = false;
    SerenaSequence = 0;
    resetProcessHooks();
}

} // namespace kiostra
