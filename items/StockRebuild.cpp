/*
 * Brings recorded purchases and sales into line with the stock table by adding corrective
 * movements dated on a chosen day. RebuildStock asks for the day and opens the database,
 * RebuildStockWithProgress adds a progress window, and RebuildStockOn does the work in one
 * transaction. That work reads purchases, catalogue, sales and stock into memory first, then
 * compares them code by code and writes a sale or a purchase for each difference it can correct.
 * Codes are matched across the snapshots by their folded form, so each map must be filled and
 * searched with greek::fold.
 */
#include "items/StockRebuild.h"

#include "common/Counters.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "database/DocumentWriter.h"
#include "items/StockRebuildWindow.h"
#include "platform/GreekText.h"
#include "platform/Regional.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

#include <unordered_map>
#include <vector>

namespace kiostra::items {

// The name doubles as the search key in inventorySupplier, so runs for the same day share one
// supplier row. A change of wording or date format would make a new supplier for a day already
// used.
std::string InventorySupplierName(const QDate& day)
{
    return "Απογραφή " + regional::formatDate(day);
}

// Turns an item's VAT code into the percentage of a corrective sale line, so code 3 gives 18.0.
// Code 5 is a real rate of zero, whereas an unknown code gives nullopt, which leaves the line
// without a rate.
std::optional<double> CorrectionLineVat(int vatCode)
{
    switch (vatCode) {
    case 1: return 4.0;
    case 2: return 8.0;
    case 3: return 18.0;
    case 4: return 36.0;
    case 5: return 0.0;
    case 6: return 4.5;
    case 7: return 9.0;
    case 8: return 19.0;
    default: return std::nullopt;
    }
}

namespace {

// How many items pass between two repaints of the progress window.
constexpr size_t kProgressStep = 50;

// Purchases must be later than this. Catalogue rows carry a date in 1800 and so stay out of the
// purchased sums. The text form compares correctly because year, month and day come in that order.
constexpr const char* kCountedFrom = "1980-01-01 00:00:00";

// Returns -1 for text that is no number or does not fit int32_t, and the caller takes -1 as not
// set. The range is tested before cLng so that the conversion cannot overflow.
int32_t settingNumber(const std::string& text)
{
    auto n = regional::parseNumber(text);
    if (!n || *n < -2147483648.0 || *n > 2147483647.0)
        return -1;
    return regional::cLng(*n);
}

// What a correction needs from a catalogue row: the sale line takes its item data from these
// fields, while the purchase copies the whole row by rowid. The member order matters, because the
// snapshot fills it with a brace list.
struct Catalogue {
    int64_t rowid = 0;
    int64_t aa = 0;
    std::string code;
    std::string description;
    int vat = 0;
    Value department;
};

// Finds or makes the supplier that corrective purchases are booked to and returns its AA. The
// search ignores the deleted mark, so a supplier deleted earlier is brought back by the update
// with its flags cleared. AFM receives the AA as text in both branches.
int64_t inventorySupplier(Database& db, const std::string& name, bool& added)
{
    const int64_t stamp = CurrentMinuteStamp;
    auto found = db.scalar("SELECT rowid FROM Promhueytes WHERE epvnymia = ? ORDER BY rowid LIMIT 1", {name});
    if (found) {
        const int64_t aa = db.scalar("SELECT AA FROM Promhueytes WHERE rowid = ?", {found->toInt64()})->toInt64();
        db.execute("UPDATE Promhueytes SET einaiSbhmeno = 0, Deytero = 0, Trito = 0, AA_katasthmatos = ?,"
                   " kvdikos = '', epvnymia = ?, AFM = ? WHERE rowid = ?",
                   {stamp, name, std::to_string(aa), found->toInt64()});
        added = false;
        return aa;
    }
    const int64_t aa = NextCounterValue(db, "Promhueytes");
    db.execute("INSERT INTO Promhueytes (einaiSbhmeno, Deytero, Trito, AA, AA_katasthmatos, kvdikos, epvnymia, AFM)"
               " VALUES (0, 0, 0, ?, ?, '', ?, ?)",
               {aa, stamp, name, std::to_string(aa)});
    added = true;
    return aa;
}

// INSERT … SELECT copying the catalogue row's fields from Kvdikos to barcode, with the five
// fields of a corrective purchase overwritten.
std::string purchaseCorrectionSql(Database& db)
{
    // The columns come from the table as it is at run time, so a field lying between the two named
    // ones is copied without a change here. The order of columns in Eidos therefore matters.
    const std::vector<std::string> names = db.fieldNames("Eidos");
    auto pos = [&](const char* n) {
        for (size_t i = 0; i < names.size(); ++i)
            if (greek::equal(names[i], n))
                return i;
        // A missing column stops the run before any statement is built from a wrong range.
        throw DbError(dberr::ItemNotFound, std::string("Eidos.") + n);
    };
    const size_t from = pos("Kvdikos"), to = pos("barcode");
    std::string cols = "einaiDiagrameno, AA, AA_katasthmatos";
    std::string values = "0, ?1, ?2";
    // Parameters ?3 to ?6 are placed by column name, so their numbers hold whatever the column
    // order. They must agree with the bindAll call in RebuildStockOn: AA, stamp, quantity, note
    // number, date, supplier, source rowid.
    for (size_t i = from; i <= to; ++i) {
        const std::string& n = names[i];
        cols += ", " + quoteIdentifier(n);
        if (greek::equal(n, "posothta"))
            values += ", ?3";
        else if (greek::equal(n, "Nr_Deltio_Apostolhs"))
            values += ", ?4";
        else if (greek::equal(n, "Hmeromhnia_Deltioy"))
            values += ", ?5";
        else if (greek::equal(n, "Exei_epistraffei"))
            values += ", 0";
        else if (greek::equal(n, "aa_promhueyth"))
            values += ", ?6";
        else
            values += ", " + quoteIdentifier(n);
    }
    return "INSERT INTO Eidos (" + cols + ") SELECT " + values + " FROM Eidos WHERE rowid = ?7";
}

} // namespace

// Compares, for each purchased code, purchases less sales with the stock row and books the
// difference. The outcome leaves the guarded block through end and sum, which the lambda fills by
// reference.
RebuildEnd RebuildStockOn(Database& db, Messages& messages, const std::string& dateText, StockRebuildSummary* summary,
                          const RebuildProgress& progress)
{
    auto day = regional::parseDate(dateText);
    if (!day) {
        messages.show(kBadDate, kDefaultTitle, MsgIcon::Information, MsgButtons::Ok);
        return RebuildEnd::BadDate;
    }
    StockRebuildSummary sum;
    RebuildEnd end = RebuildEnd::Done;
    const std::string dayText = regional::toDbText(*day);
    const Outcome r = RunGuarded(messages, [&] {
        Transaction tx(db);
        const int64_t stamp = CurrentMinuteStamp;
        sum.inventorySupplier = inventorySupplier(db, InventorySupplierName(*day), sum.supplierAdded);

        const int32_t customer =
            settingNumber(storesettings::readRetailCustomer(storesettings::CustomerReader::StockRebuild));
        const int32_t documentType =
            settingNumber(storesettings::readRegisterDocument(storesettings::DocumentReader::StockRebuild));
        // When both settings are missing, the customer is the one reported.
        if (customer == -1 || documentType == -1) {
            // The inventory supplier row stays, as before the settings were looked at.
            tx.commit();
            end = customer == -1 ? RebuildEnd::NoRetailCustomer : RebuildEnd::NoRetailDocument;
            return;
        }

        // Snapshots, read once before anything is added.
        struct Entry {
            std::string code;
            int64_t purchased;
        };
        // The third column is 1 when at least one row of the code is not a press item; codes with
        // press rows only are left out. Returned and deleted rows do not count towards the sum.
        std::vector<Entry> entries;
        {
            // One entry per code: rows of one code that differ in description or category
            // would otherwise each add the same correction again.
            Statement s =
                db.prepare("SELECT Kvdikos, SUM(posothta), MAX(IFNULL(EinaiTyposOrZentara, 0) = 0) FROM Eidos"
                           " WHERE Hmeromhnia_Deltioy > ? AND einaiDiagrameno = 0 AND IFNULL(Exei_epistraffei, 0) = 0"
                           " GROUP BY Kvdikos");
            s.bind(1, kCountedFrom);
            while (s.step())
                if (s.column(2).toInt64() != 0)
                    entries.push_back({s.column(0).toText(), s.column(1).toInt64()});
        }
        // When several catalogue rows fold to the same key, try_emplace keeps the first in rowid
        // order.
        std::unordered_map<std::string, Catalogue> catalogue;
        {
            Statement s =
                db.prepare("SELECT rowid, AA, Kvdikos, Perigrafh, fpa, Kathgoria_tameiakhs FROM Eidos"
                           " WHERE Hmeromhnia_Deltioy = ? AND einaiDiagrameno = 0 AND IFNULL(Exei_epistraffei, 0) = 0"
                           " AND IFNULL(EinaiTyposOrZentara, 0) = 0 ORDER BY rowid");
            s.bind(1, kCatalogueDate);
            while (s.step()) {
                Catalogue c{s.column(0).toInt64(), s.column(1).toInt64(),      s.column(2).toText(),
                            s.column(3).toText(),  int(s.column(4).toInt64()), s.column(5)};
                // Folding c.code beside std::move(c) is sound, because the move only passes a
                // reference and the map takes the contents after the key has been made.
                catalogue.try_emplace(greek::fold(c.code), std::move(c));
            }
        }
        // Sums the live lines of live documents whose type does not bring goods into the
        // warehouse. SQL groups by the stored code, and two such groups can fold to one key, hence
        // += and not a plain assignment.
        std::unordered_map<std::string, int64_t> sales;
        {
            Statement s = db.prepare("SELECT l.Kvdjios, SUM(l.Posothta) FROM Eidh_timologioy AS l"
                                     " INNER JOIN Timologio AS t ON t.AA = l.AA_timologioy"
                                     " INNER JOIN Parastatika AS p ON p.AA = t.AA_eisoys_parastatikoy"
                                     " WHERE l.einaiDiagrameno = 0 AND t.einaiDiagrameno = 0 AND p.einaiDiagrameno = 0"
                                     " AND IFNULL(p.Eisagei_sthn_apouhkh, 0) = 0 GROUP BY l.Kvdjios");
            while (s.step())
                sales[greek::fold(s.column(0).toText())] += s.column(1).toInt64();
        }
        // Only the first stock row of a code counts, in rowid order; quantities on further rows
        // are not added.
        std::unordered_map<std::string, int64_t> stock;
        {
            Statement s = db.prepare("SELECT Kvdikos_eidoys, synolo_posothtas FROM Posothta_eidvn ORDER BY rowid");
            while (s.step())
                stock.try_emplace(greek::fold(s.column(0).toText()), s.column(1).toInt64());
        }

        // Every corrective sale is one document of the retail type with one line.
        DocumentHead head;
        // These fields are the same for every corrective sale. Only the id changes, and it is set
        // just before each insert.
        head.stamp = int32_t(stamp);
        head.type = documentType;
        head.series = "0";
        head.date = *day;
        head.time = MinuteClockNow().time();
        head.customer = customer;
        head.name = "Διορθ. κίνηση";
        head.rate = 340.75;
        head.user = "Απογραφή";
        // Built once before the loop, since the column list is the same for every item and only
        // the bound values differ.
        Statement& addPurchase = db.cached(purchaseCorrectionSql(db));

        size_t done = 0;
        // The call with 0 comes before any item, and the receiver uses it to set up its window.
        if (progress)
            progress(0, entries.size());
        for (const Entry& e : entries) {
            // The counter moves only when there is a receiver, and a report goes out at every 50th
            // entry, including entries skipped below.
            if (progress && ++done % kProgressStep == 0)
                progress(done, entries.size());
            const std::string key = greek::fold(e.code);
            auto s = sales.find(key);
            if (s == sales.end())
                continue; // never sold: nothing to compare
            auto q = stock.find(key);
            if (q == stock.end()) {
                ++sum.withoutStockRow;
                continue;
            }
            const int64_t P = e.purchased, S = s->second, Q = q->second;
            if (P - S == Q)
                continue;
            // The stock row is taken as right and the movements are adjusted to it. With P = 10, S
            // = 4 and Q = 5, one more sale gives 10 - 5 = 5. With Q = 8, two more purchased pieces
            // give 12 - 4 = 8. N is positive in both cases, as equality was skipped above.
            const int64_t N = P - S > Q ? P - S - Q : Q - (P - S);
            auto c = catalogue.find(key);
            if (c == catalogue.end()) {
                // A corrective row takes its item data from the catalogue row only.
                ++sum.withoutCatalogueRow;
                continue;
            }
            const Catalogue& item = c->second;
            if (P - S > Q) {
                // Each correction draws its own number, and the head is inserted before the line
                // that refers to it.
                head.id = NextCounterValue(db, "timologio");
                InsertDocumentHead(db, head);
                DocumentLine line;
                line.itemId = item.aa;
                line.code = item.code;
                line.description = item.description;
                line.unit = "Τεμ";
                line.quantity = N;
                line.vat = CorrectionLineVat(item.vat);
                // A null department stays absent instead of turning into department 0.
                line.department = item.department.isNull() ? std::nullopt : std::optional(item.department.toInt64());
                InsertDocumentLine(db, head.id, head.stamp, line);
                ++sum.saleCorrections;
            } else {
                const int64_t aa = NextCounterValue(db, "eidos");
                // The new row's AA also serves as its delivery note number, so AA 500 is stored
                // with note "500".
                addPurchase.bindAll({aa, stamp, N, std::to_string(aa), dayText, sum.inventorySupplier, item.rowid});
                addPurchase.execute();
                ++sum.purchaseCorrections;
            }
        }
        // The loop reports only multiples of 50, so with 120 entries it stops at 100; this call
        // fills the bar.
        if (progress)
            progress(entries.size(), entries.size());
        tx.commit();
    });
    // Copied on failure too. The counts then describe work that was not committed.
    if (summary)
        *summary = sum;
    // Tested before end, which may still hold Done when the block was left by an error.
    if (r == Outcome::Failed)
        return RebuildEnd::Failed;
    // Shown after the guarded block, so the transaction is not held open while the user reads the
    // message.
    if (end == RebuildEnd::NoRetailCustomer)
        messages.show(kNoRetailCustomer, kDefaultTitle, MsgIcon::Critical, MsgButtons::Ok);
    else if (end == RebuildEnd::NoRetailDocument)
        messages.show(kNoRetailDocument, kDefaultTitle, MsgIcon::Critical, MsgButtons::Ok);
    return end;
}

void RebuildStock(const WindowContext& context, Messages& messages, QWidget* parent)
{
    std::string text;
    {
        // The inner scope destroys the prompt before the run starts; its text is taken out first.
        StockRebuildPrompt prompt(parent);
        prompt.exec();
        text = prompt.dateText();
    }
    QApplication::processEvents();
    // Checked here as well as in RebuildStockOn, so a bad date is reported before any database is
    // opened.
    if (!regional::parseDate(text)) {
        messages.show(kBadDate, kDefaultTitle, MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    std::unique_ptr<Database> db;
    if (RunGuarded(messages, [&] { db = OpenStoreDatabase(context); }) != Outcome::Done)
        return;
    RebuildStockWithProgress(parent, *db, messages, text);
}

RebuildEnd RebuildStockWithProgress(QWidget* parent, Database& db, Messages& messages, const std::string& dateText)
{
    QProgressDialog window(parent);
    window.setObjectName("RebuildProgress");
    window.setWindowTitle("Αποκατάσταση");
    window.setCancelButton(nullptr); // one transaction: a run is finished, not stopped
    window.setWindowModality(Qt::ApplicationModal);
    window.setMinimumDuration(0);
    // Without these two settings the dialog would hide or reset itself on reaching its maximum. It
    // stays up until the function returns and destroys it.
    window.setAutoClose(false);
    window.setAutoReset(false);
    return RebuildStockOn(db, messages, dateText, nullptr, [&window](size_t done, size_t total) {
        if (done == 0) {
            window.setLabelText(QString("Έλεγχος %1 ειδών").arg(total));
            // A maximum of 0 would turn the bar into a busy indicator, so an empty run uses 1.
            window.setMaximum(int(std::max<size_t>(total, 1)));
            window.show();
        }
        window.setValue(int(done));
        // The rebuild runs on this same thread, so the window repaints only when events are
        // processed here. Application modality keeps the user's input away from the other windows
        // meanwhile.
        QApplication::processEvents();
    });
}

} // namespace kiostra::items
