/*
 * Finds items for a list and rewrites one property of a picked item across the rows that carry it.
 * The search fills rows whose old values come back as a PickedItem, and the change functions use
 * those values to find what to update. A change first tests its input, then asks the user, and
 * only after a yes hands its statements to write, which runs them in one transaction. Refused and
 * Declined are returned before anything is written. Except for the price, the updates also set
 * AA_katasthmatos from the shared minute stamp.
 */
#include "items/CodeChange.h"

#include "common/Procs.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "platform/Regional.h"

#include <QString>

#include <stdexcept>

namespace kiostra::items {

// Builds fixed-width columns, 57 characters when each part fills its width, so the entries line up
// in a list.
std::string ItemListText(std::string code, std::string barcode, std::string description)
{
    return AlignRight(code, 15) + " " + AlignRight(barcode, 15) + " " + AlignLeft(description, 25);
}

// Builds the query from the filters that are not blank after trimming; with both blank it lists
// the whole catalogue. Because of the join and DISTINCT, an item with two stock rows of 5 and 8
// appears twice, while two rows of 5 appear once.
std::vector<CatalogueItemRow> SearchCatalogueItems(Database& db, const std::string& codeText,
                                                   const std::string& descriptionText)
{
    const std::string code = QString::fromStdString(codeText).trimmed().toStdString();
    const std::string description = QString::fromStdString(descriptionText).trimmed().toStdString();
    std::string sql =
        "SELECT DISTINCT Eidos.Kvdikos, Eidos.Perigrafh, Eidos.KATHGORIA_PROIONTOS, Eidos.Exei_epistraffei,"
        " Eidos.barcode, Eidos.Kathgoria_tameiakhs, Posothta_eidvn.synolo_posothtas, Eidos.timh_pvlhshs"
        " FROM Eidos INNER JOIN Posothta_eidvn ON Eidos.Kvdikos = Posothta_eidvn.Kvdikos_eidoys"
        " WHERE IFNULL(Eidos.EinaiTyposOrZentara, 0) = 0 AND Eidos.einaiDiagrameno = 0"
        " AND Eidos.Hmeromhnia_Deltioy = ?";
    // Values are bound by position, so they must be pushed in the order their question marks enter
    // the text: date, then code, then description.
    Params p{kCatalogueDate};
    if (!code.empty()) {
        sql += " AND (Eidos.barcode LIKE ? ESCAPE '\\' OR Eidos.Kvdikos LIKE ? ESCAPE '\\')";
        // The typed text is escaped and only the added % is a wildcard, so a typed % or _ stands
        // for itself. The pattern is pushed twice because the condition has two question marks,
        // one for the barcode and one for the code.
        const std::string pattern = escapeLike(code) + "%";
        p.push_back(pattern);
        p.push_back(pattern);
    }
    if (!description.empty()) {
        sql += " AND Eidos.Perigrafh LIKE ? ESCAPE '\\'";
        p.push_back(escapeLike(description) + "%");
    }
    sql += " ORDER BY Eidos.Perigrafh, Eidos.Kvdikos, Posothta_eidvn.synolo_posothtas";
    std::vector<CatalogueItemRow> out;
    Statement s = db.prepare(sql);
    s.bindAll(p);
    // The column numbers follow the order of the SELECT list; a column added in the middle there
    // shifts those below.
    while (s.step()) {
        CatalogueItemRow r;
        r.code = s.column(0).toText();
        r.description = s.column(1).toText();
        r.category = s.column(2).toText();
        r.inactive = s.column(3).toBool();
        r.barcode = s.column(4).toText();
        r.department = s.column(5);
        r.stock = s.column(6);
        r.price = s.column(7).toDouble();
        r.display = ItemListText(r.code, r.barcode, r.description);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::string> ListProductCategories(Database& db)
{
    std::vector<std::string> out;
    Statement s = db.prepare("SELECT Perigrafh FROM Kathgories_proiontvn WHERE einaiDiagrameno = 0 ORDER BY Perigrafh");
    while (s.step())
        out.push_back(s.column(0).toText());
    return out;
}

// Each entry pairs the text to show with the number to store, so a choice need not be read back
// out of the text.
std::vector<DepartmentEntry> ListRegisterDepartments(Database& db)
{
    std::vector<DepartmentEntry> out;
    Statement s = db.prepare("SELECT perigrafh, fpa_kathgorias_text, tmhma_mhxanhs FROM kathgories_eidvn"
                             " WHERE einaiDiagrameno = 0 ORDER BY perigrafh");
    while (s.step()) {
        std::string name = s.column(0).toText();
        // Padded, not trimmed: the description keeps its own blanks up to 15 characters.
        QString q = QString::fromStdString(name).left(15);
        // QString counts characters while std::string counts bytes, and a Greek letter takes two
        // bytes in UTF-8. A name of 4 letters gets 11 blanks here, and with the three added below
        // the VAT text starts at the 19th character for names made of such letters.
        q = q.leftJustified(15, ' ');
        out.push_back({q.toStdString() + "   " + s.column(1).toText(), s.column(2).toInt64()});
    }
    return out;
}

namespace {

// Shows the reason and returns Refused in one step, so a check can end its function with a single
// return.
Outcome refuse(Messages& messages, const char* text)
{
    messages.show(text, kDefaultTitle, MsgIcon::Critical);
    return Outcome::Refused;
}

// The field name goes into the SQL text as it is, so callers must pass a fixed column name; only
// the value is bound. The test has no other condition: rows marked deleted or of another date
// count as well, and so does the picked item itself, so entering the old value again is refused as
// in use.
bool anyEidosRow(Database& db, const char* field, const std::string& value)
{
    return db.scalar(std::string("SELECT 1 FROM Eidos WHERE ") + field + " = ? LIMIT 1", {value}).has_value();
}

// Statements of one change in one transaction; the copy permit flag, where the change uses
// it, is down while they run and up again afterwards, whatever the outcome.
Outcome write(Database& db, Messages& messages, bool copyPermit, const std::function<void(Database&)>& body)
{
    // The flag goes down before the transaction begins and comes up after it has ended, so it
    // covers the commit too.
    if (copyPermit)
        storesettings::writeFileCopyPermit(false);
    // The commit is reached only if the body returns normally. A body that finds it cannot go on
    // must therefore throw; a plain return would commit what it has done so far.
    Outcome r = RunGuarded(messages, [&] {
        Transaction tx(db);
        body(db);
        tx.commit();
    });
    if (copyPermit)
        storesettings::writeFileCopyPermit(true);
    return r;
}

// Gives the shared stamp as a 64-bit integer, the form in which it is bound among the other
// values.
int64_t stamp()
{
    return CurrentMinuteStamp;
}

} // namespace

// The code links the tables, so the catalogue, the invoice lines (where the column is spelt
// Kvdjios) and the stock rows must change together. If the stock kept the old code, the join in
// SearchCatalogueItems would no longer find the item. There is no date condition, so rows of all
// dates follow.
Outcome ChangeItemCode(Database& db, Messages& messages, const PickedItem& item, const std::string& newCode)
{
    if (item.code.empty())
        return refuse(messages, kNoItemPicked);
    if (newCode.empty())
        return refuse(messages, "Δεν έχετε ορίσει το νέο κωδικό");
    if (anyEidosRow(db, "Kvdikos", newCode))
        return refuse(messages, "Ο κωδικός χρησιμοποιείται από άλλο είδος");
    if (!AskYesNo(messages, "Να γίνει η μεταβολή του κωδικού;", "Μεταβολή κωδικού"))
        return Outcome::Declined;
    return write(db, messages, true, [&](Database& d) {
        d.execute("UPDATE Eidos SET Kvdikos = ?, AA_katasthmatos = ? WHERE Kvdikos = ?", {newCode, stamp(), item.code});
        d.execute("UPDATE Eidh_timologioy SET Kvdjios = ?, AA_katasthmatos = ? WHERE Kvdjios = ?",
                  {newCode, stamp(), item.code});
        d.execute("UPDATE Posothta_eidvn SET Kvdikos_eidoys = ?, AA_katasthmatos = ? WHERE Kvdikos_eidoys = ?",
                  {newCode, stamp(), item.code});
    });
}

// The rows are found by the old description and not by the code, which is why an empty old
// description is refused as well. Only Eidos is updated.
Outcome ChangeItemDescription(Database& db, Messages& messages, const PickedItem& item,
                              const std::string& newDescription)
{
    if (item.code.empty() || item.description.empty())
        return refuse(messages, kNoItemPicked);
    if (newDescription.empty())
        return refuse(messages, "Δεν έχετε ορίσει τη νέα περιγραφή");
    if (anyEidosRow(db, "Perigrafh", newDescription))
        return refuse(messages, "Η περιγραφή  χρησιμοποιείται από άλλο είδος");
    if (!AskYesNo(messages, "Να γίνει η μεταβολή της περιγραφής;", "Μεταβολή περιγραφής"))
        return Outcome::Declined;
    return write(db, messages, false, [&](Database& d) {
        d.execute("UPDATE Eidos SET Perigrafh = ?, AA_katasthmatos = ? WHERE Perigrafh = ?",
                  {newDescription, stamp(), item.description});
    });
}

// Many items may share a category, so there is no test whether the new one is in use. The text is
// stored as given, without a check against ListProductCategories.
Outcome ChangeItemCategory(Database& db, Messages& messages, const PickedItem& item, const std::string& newCategory)
{
    if (item.code.empty())
        return Outcome::Refused; // nothing picked: ends without a word
    if (newCategory.empty())
        return refuse(messages, kNoNewCategory);
    if (!AskYesNo(messages, "Να γίνει η μεταβολή της κατηγορίας;", "Μεταβολή κατηγορίας"))
        return Outcome::Declined;
    return write(db, messages, true, [&](Database& d) {
        d.execute("UPDATE Eidos SET KATHGORIA_PROIONTOS = ?, AA_katasthmatos = ? WHERE Kvdikos = ?",
                  {newCategory, stamp(), item.code});
    });
}

// Stores the flag in Exei_epistraffei, the column SearchCatalogueItems reads back as inactive. The
// update goes by code alone, so all rows of the item get the same flag.
Outcome ChangeItemActiveFlag(Database& db, Messages& messages, const PickedItem& item, bool inactive)
{
    if (item.code.empty())
        return refuse(messages, kNoItemPicked);
    if (!AskYesNo(messages, "Να απενεργοποιηθεί το είδος;", "Μεταβολή είδους"))
        return Outcome::Declined;
    return write(db, messages, true, [&](Database& d) {
        d.execute("UPDATE Eidos SET Exei_epistraffei = ?, AA_katasthmatos = ? WHERE Kvdikos = ?",
                  {Value(inactive), stamp(), item.code});
    });
}

// Both barcodes must be filled in: the old one selects the rows and the new one replaces it. The
// new one must not stand on any Eidos row yet, since a later change by barcode would then reach
// both items.
Outcome ChangeItemBarcode(Database& db, Messages& messages, const PickedItem& item, const std::string& newBarcode)
{
    if (item.code.empty())
        return refuse(messages, kNoItemPicked);
    // The rows are found by the old barcode: an empty one would reach every item without one.
    if (item.barcode.empty())
        return refuse(messages, kItemWithoutBarcode);
    if (newBarcode.empty())
        return refuse(messages, "Δεν έχετε ορίσει το νέο BARCODE");
    if (anyEidosRow(db, "barcode", newBarcode))
        return refuse(messages, "To BARCODE χρησιμοποιείται από άλλο είδος");
    if (!AskYesNo(messages, "Να γίνει η μεταβολή του BARCODE;", "Μεταβολή BARCODE"))
        return Outcome::Declined;
    return write(db, messages, true, [&](Database& d) {
        d.execute("UPDATE Eidos SET barcode = ?, AA_katasthmatos = ? WHERE barcode = ?",
                  {newBarcode, stamp(), item.barcode});
    });
}

// Only a missing choice is refused; 0 is a value like any other and is stored. The rows are
// selected by description, so that must be filled in along with the code.
Outcome ChangeItemDepartment(Database& db, Messages& messages, const PickedItem& item,
                             std::optional<int64_t> newDepartment)
{
    if (item.code.empty() || item.description.empty())
        return refuse(messages, kNoItemPicked);
    if (!newDepartment)
        return refuse(messages, "Δεν έχετε ορίσει τη νέα κατηγορία της ταμειακής");
    if (!AskYesNo(messages, "Να γίνει η μεταβολή της κατηγοράς για τη ταμειακή;", "Μεταβολή κατηγορίας"))
        return Outcome::Declined;
    return write(db, messages, true, [&](Database& d) {
        d.execute("UPDATE Eidos SET Kathgoria_tameiakhs = ?, AA_katasthmatos = ? WHERE Perigrafh = ?",
                  {*newDepartment, stamp(), item.description});
    });
}

// Sets the quantity on hand to the given number; it does not add to the old one. Every stock row
// of the code gets the same value, so an item with rows of 5 and 8 set to 10 has 10 on both.
Outcome ChangeItemStock(Database& db, Messages& messages, const PickedItem& item, const std::string& newStock)
{
    if (item.code.empty())
        return refuse(messages, kNoItemPicked);
    static const char* kNoQuantity = "Δεν έχετε ορίσει τη νέα ποσότητα";
    if (newStock.empty())
        return refuse(messages, kNoQuantity);
    // The stock is a 32-bit whole number; a longer run of digits is no quantity.
    int32_t quantity = 0;
    // Text that cannot be read as a number ends in the same message as an empty one, before the
    // user is asked. Only VbError is caught here.
    try {
        quantity = regional::cLng(newStock);
    } catch (const regional::VbError&) {
        return refuse(messages, kNoQuantity);
    }
    if (!AskYesNo(messages, "Να γίνει η μεταβολή της ποσότητας;", "Μεταβολή ποσότητας"))
        return Outcome::Declined;
    return write(db, messages, false, [&](Database& d) {
        d.execute("UPDATE Posothta_eidvn SET synolo_posothtas = ?, AA_katasthmatos = ? WHERE Kvdikos_eidoys = ?",
                  {int64_t(quantity), stamp(), item.code});
    });
}

// Changes the price on a single row: the one with the catalogue date and the item's code, the
// lowest rowid if there are several. Rows of the same code with other dates keep their price.
Outcome ChangeItemPrice(Database& db, Messages& messages, const PickedItem& item, const std::string& newPrice)
{
    if (item.code.empty())
        return refuse(messages, kNoItemPicked);
    std::string text = QString::fromStdString(newPrice).trimmed().toStdString();
    // Blank input means a price of 0 here, whereas the stock change refuses an empty text.
    // Anything else that parseNumber cannot read is refused.
    if (text.empty())
        text = "0";
    auto price = regional::parseNumber(text);
    if (!price)
        return refuse(messages, "Δεν έχετε ορίσει σωστά τη νέα τιμή");
    // The price lives on the catalogue row: without one there is nothing to change.
    auto catalogueRow = [&](Database& d) {
        return d.scalar("SELECT rowid FROM Eidos WHERE Hmeromhnia_Deltioy = ? AND Kvdikos = ? ORDER BY rowid LIMIT 1",
                        {kCatalogueDate, item.code});
    };
    // Looked up before the question, so the user is not asked to confirm a change that has no row
    // to go to.
    if (!catalogueRow(db))
        return refuse(messages, kNoCatalogueRowForPrice);
    if (!AskYesNo(messages, "Να γίνει η μεταβολή της αξίας;", "Μεταβολή αξιας"))
        return Outcome::Declined;
    return write(db, messages, false, [&](Database& d) {
        // Another till may have removed the row since the check.
        const auto row = catalogueRow(d);
        // Throwing leaves the body before the commit and hands the text to RunGuarded. A plain
        // return would go on to commit as if the price had been written.
        if (!row)
            throw std::runtime_error(kNoCatalogueRowForPrice);
        d.execute("UPDATE Eidos SET timh_pvlhshs = ? WHERE rowid = ?", {*price, row->toInt64()});
    });
}

} // namespace kiostra::items
