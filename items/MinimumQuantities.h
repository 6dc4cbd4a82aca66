#pragma once
// The items under their minimum quantity, and taking one off that watch.
#include "common/WindowContext.h"
#include "platform/Database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kiostra {
class Messages;
}

namespace kiostra::items {

inline constexpr const char* kReleaseQuestion = "Να βγάλω το είδος από τη λίστα;";
inline constexpr const char* kReleaseTitle = "Αφάιρεση από τη λίστα";
inline constexpr int kTickerSoon = 1000; // the shortage ticker fires a second after closing

// One row of the saved query `alarmeidvn`.
struct ShortageRow {
    std::string description;      // Perigrafh
    std::string issueDescription; // Perigrafh_teyxoys
    std::string issueCode;        // Kvdikos_ekdoshs
    std::string stock;            // synolo_posothtas ("" when Null)
    std::string minimum;          // Elaxisth_posothta ("" when Null)
    int64_t stockRowAa = 0;       // Posothta_eidvn.AA
};

std::vector<ShortageRow> LoadShortages(Database& db);

// Stops watching the first stock row with that AA (only its watch flag is written). False when
// no row has it any more.
bool ReleaseMinimumWatch(Database& db, int64_t stockRowAa);

// The main window's shortage ticker: the window sets its interval through this when it closes.
void setShortageTickerHook(std::function<void(int intervalMs)> hook);
void NotifyShortageTicker(int intervalMs);

// The shortage report (report "6" of the stock report window): present once the stock reports
// are there; until then the print entry is disabled. The opener gets the report's number.
using ShortageReportOpener =
    std::function<void(const std::string& number, const WindowContext& context, Messages& messages, QWidget* parent)>;
void setShortageReportOpener(ShortageReportOpener opener);
bool ShortageReportAvailable();
void OpenShortageReport(const WindowContext& context, Messages& messages, QWidget* parent);

} // namespace kiostra::items
