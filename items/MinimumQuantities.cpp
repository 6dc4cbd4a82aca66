/*
 * Reads the shortage list, clears the watch flag of a stock row, and keeps two process-wide
 * callbacks through which other code supplies the ticker and the report. Until a callback is set,
 * the calls that use it do nothing.
 */
#include "items/MinimumQuantities.h"

#include "platform/ProcessHook.h"

#include <QApplication>

namespace kiostra::items {

namespace {
std::function<void(int)>& tickerHook()
{
    static ProcessHook<std::function<void(int)>> hook;
    return *hook;
}
ShortageReportOpener& reportOpener()
{
    static ProcessHook<ShortageReportOpener> opener;
    return *opener;
}
} // namespace

std::vector<ShortageRow> LoadShortages(Database& db)
{
    std::vector<ShortageRow> out;
    Statement s = db.prepare("SELECT * FROM alarmeidvn");
    // Columns are read by position and 5 is skipped, so reordering the query's columns would
    // silently mix up the fields.
    while (s.step()) {
        ShortageRow r;
        r.description = s.column(0).toText();
        r.issueDescription = s.column(1).toText();
        r.issueCode = s.column(2).toText();
        r.stock = s.column(3).toText();
        r.minimum = s.column(4).toText();
        r.stockRowAa = s.column(6).toInt64();
        out.push_back(std::move(r));
    }
    return out;
}

bool ReleaseMinimumWatch(Database& db, int64_t stockRowAa)
{
    // AA may repeat, so the subselect narrows the update to one row: with rowids 3 and 9 sharing
    // an AA, only 3 changes.
    return db.execute("UPDATE Posothta_eidvn SET Na_exei_elaxisth_posothta = 0 WHERE rowid ="
                      " (SELECT rowid FROM Posothta_eidvn WHERE AA = ? ORDER BY rowid LIMIT 1)",
                      {stockRowAa}) > 0;
}

void setShortageTickerHook(std::function<void(int)> hook)
{
    tickerHook() = std::move(hook);
}

void NotifyShortageTicker(int intervalMs)
{
    // Calling an empty std::function would throw, hence the test.
    if (tickerHook())
        tickerHook()(intervalMs);
}

void setShortageReportOpener(ShortageReportOpener opener)
{
    reportOpener() = std::move(opener);
}

bool ShortageReportAvailable()
{
    return bool(reportOpener());
}

void OpenShortageReport(const WindowContext& context, Messages& messages, QWidget* parent)
{
    if (!reportOpener())
        return;
    reportOpener()("6", context, messages, parent);
    // The request lets pending window events run twice once the report window is gone.
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace kiostra::items
