/*
 * Fills a test store by running the program's own insert, delete, sale and press operations. The
 * methods turn their arguments into the entry form or boxes an operation takes, queue answers for
 * the boxes it is expected to show, and run it on the one database. A refusal ends in refused(),
 * which throws, so a fixture stops at its first failing step. Rights, store code and user name sit
 * in one context and the answers in one queue, so what a step leaves there is seen by the next.
 * Ids returned by one step feed later ones, as a supplier's does its purchases.
 */
#include "tests/support/StoreBuilder.h"

#include "common/Outcome.h"
#include "common/SharedState.h"
#include "items/CodeChange.h"
#include "items/ItemsArithmetic.h"
#include "items/ItemsForm.h"
#include "items/PurchaseOperations.h"
#include "items/StockCorrection.h"
#include "items/StockRebuild.h"
#include "items/SupplierDocument.h"
#include "masters/Categories.h"
#include "masters/Customers.h"
#include "masters/Departments.h"
#include "masters/DocumentTypes.h"
#include "masters/Suppliers.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "press/Publications.h"
#include "press/Publishers.h"
#include "press/Receipt.h"
#include "press/ReturnRules.h"
#include "press/ReturnsStore.h"
#include "sales/DocumentSearch.h"
#include "sales/SalesSession.h"

#include <cmath>
#include <stdexcept>

namespace kiostra::test {

namespace {

// The row a master insert just made: the highest live AA carrying `name` in `column`.
int64_t lastId(Database& db, const std::string& table, const std::string& column, const std::string& name)
{
    auto v = db.scalar("SELECT max(AA) FROM " + table + " WHERE " + column + " = ?", {name});
    // max() over no rows still yields one row holding NULL, so a missing name shows up as a null
    // value and not as an absent one.
    if (!v || v->isNull())
        throw std::runtime_error("no " + table + " row named " + name);
    return v->toInt64();
}

// Day first with leading zeros, as the date boxes are filled: 5 March 2024 becomes "05/03/2024".
std::string dateText(const QDate& d)
{
    return d.toString("dd/MM/yyyy").toStdString();
}

} // namespace

// The text form of prices, values and percentages typed into the boxes, with two decimals: 3.5 has
// the digits 3, 50.
std::string CellNumber(double value)
{
    return regional::format(value, "##0.00");
}

// The setting in force is read in the initialiser list, before the body switches it off, so that
// the destructor can put it back.
StoreBuilder::StoreBuilder(Database& db) : db_(db), synchronous_(db.scalar("PRAGMA synchronous")->toInt64())
{
    // A throw-away store: its steps need not wait for the disk, which would make every fixture
    // that builds through the writers slower than one that inserts its rows in one go.
    db_.execute("PRAGMA synchronous=OFF");
    context_.storeCode = 1; // the writers refuse to add to no store
}

StoreBuilder::~StoreBuilder()
{
    // An exception leaving a destructor would end the program, so a failure to restore the setting
    // stops here.
    try {
        db_.execute("PRAGMA synchronous=" + std::to_string(synchronous_));
    } catch (const std::exception&) {
        // The store is thrown away anyway.
    }
}

// Does not return: callers go on to use optionals and ids right after their check because this
// throws. The reason given is the text of the latest box shown, or "refused" when none has been.
void StoreBuilder::refused(const std::string& what) const
{
    throw std::runtime_error(what + ": " + (messages_.shown.empty() ? std::string("refused") : messages_.last().text));
}

int64_t StoreBuilder::documentType(const std::string& description, const std::string& series, DocumentKind kind)
{
    masters::DocumentTypeEntry e;
    // The code is the number of rows plus one: with 3 types in the table the new one gets "4".
    e.code = std::to_string(db_.scalar("SELECT count(*) FROM Parastatika")->toInt64() + 1);
    e.description = description;
    e.series = series;
    e.number = "0";
    // The two return kinds differ from the others only by these flags: a customer's return sets
    // the first, a supplier's return the second, and other kinds leave both off.
    e.intoStock = kind == DocumentKind::CustomerReturn;
    e.notInTill = kind == DocumentKind::SupplierReturn;
    if (masters::InsertDocumentType(db_, context_.storeCode, e, messages_) != Outcome::Done)
        refused("document type " + description);
    return lastId(db_, "Parastatika", "perigrafh", description);
}

void StoreBuilder::retireDocumentType(int64_t id)
{
    // The answer must be queued before the call, since the box takes it while the deletion runs;
    // with an empty queue it would get its default answer.
    messages_.answers.push_back(MsgResult::Ok);
    if (masters::DeleteDocumentType(db_, id, messages_) != Outcome::Done)
        refused("deletion of document type " + std::to_string(id));
}

int64_t StoreBuilder::customer(const std::string& name, const std::string& taxNumber, const std::string& address)
{
    masters::CustomerEntry e;
    e.text[masters::customerBox::Name] = name;
    e.text[masters::customerBox::TaxNumber] = taxNumber;
    e.text[masters::customerBox::Address] = address;
    if (masters::InsertCustomer(db_, context_.storeCode, e, messages_) != Outcome::Done)
        refused("customer " + name);
    return lastId(db_, "Pelatologio", "Epvnymia", name);
}

int64_t StoreBuilder::supplier(const std::string& name, const std::string& taxNumber, const std::string& address)
{
    masters::SupplierEntry e;
    masters::clearSupplierEntry(e, QDate(2000, 1, 1)); // as the window's new entry starts
    e.text[masters::supplierBox::Name] = name;
    e.text[masters::supplierBox::TaxNumber] = taxNumber;
    e.text[masters::supplierBox::Address] = address;
    if (masters::InsertSupplier(db_, context_.storeCode, e, messages_) != Outcome::Done)
        refused("supplier " + name);
    return lastId(db_, "Promhueytes", "epvnymia", name);
}

int64_t StoreBuilder::supplierZeroedOn(const std::string& name, const std::string& taxNumber, const QDate& zeroing)
{
    masters::SupplierEntry e;
    // The entry is cleared as of the day after the zeroing: for a zeroing on 31/12/2023 the date
    // passed is 01/01/2024.
    masters::clearSupplierEntry(e, zeroing.addDays(1));
    e.text[masters::supplierBox::Name] = name;
    e.text[masters::supplierBox::TaxNumber] = taxNumber;
    if (masters::InsertSupplier(db_, context_.storeCode, e, messages_) != Outcome::Done)
        refused("supplier " + name);
    return lastId(db_, "Promhueytes", "epvnymia", name);
}

void StoreBuilder::retireSupplier(int64_t id)
{
    messages_.answers.push_back(MsgResult::Ok);
    if (masters::DeleteSupplier(db_, id, messages_) != Outcome::Done)
        refused("deletion of supplier " + std::to_string(id));
}

void StoreBuilder::category(const std::string& description)
{
    masters::CategoryEntry e;
    e.code = std::to_string(db_.scalar("SELECT count(*) FROM Kathgories_proiontvn")->toInt64() + 1);
    e.description = description;
    if (masters::InsertCategory(db_, context_.storeCode, e, messages_) != Outcome::Done)
        refused("category " + description);
}

void StoreBuilder::retireCategory(const std::string& description)
{
    messages_.answers.push_back(MsgResult::Ok);
    // The row is looked up by its description, so of two categories with the same one the higher
    // AA is deleted, and an unknown description throws before the deletion starts.
    if (masters::DeleteCategory(db_, lastId(db_, "Kathgories_proiontvn", "Perigrafh", description), messages_) !=
        Outcome::Done)
        refused("deletion of category " + description);
}

void StoreBuilder::department(int number, const std::string& description, int vatCode)
{
    masters::DepartmentEntry e;
    e.description = description;
    e.department = std::to_string(number);
    // The entry wants a position in the list of choices, not the code itself; it stays at -1 when
    // no choice carries the code.
    e.vatIndex = -1;
    for (size_t i = 0; i < masters::kVatChoices.size(); ++i)
        if (masters::kVatChoices[i].code == vatCode)
            e.vatIndex = int(i);
    if (masters::InsertDepartment(db_, context_.storeCode, e, messages_) != Outcome::Done)
        refused("department " + description);
}

void StoreBuilder::tillSettings(int64_t documentType, int64_t retailCustomer)
{
    // The values are kept as text under one fixed section, so a second call replaces the till's
    // document type and retail customer.
    auto set = [](const char* key, const std::string& value) { settings::save("Zentara", "Stoixeia", key, value); };
    set("ParastatikoTameiakhs", std::to_string(documentType));
    set("PelathsLianikhs", std::to_string(retailCustomer));
    set("YparxeiTameiakh", "-1");
    set("NaGinetePolhsh", "False");
    set("LeitoyrgiaSeEuro", "2");
}

void StoreBuilder::purchase(const PurchaseLine& line)
{
    namespace box = items::box;
    // The rate comes as a percentage and is used as a fraction, 24 becoming 0.24; an unknown code
    // counts as 0.
    const double rate = items::VatRateOfCode(line.vatCode).value_or(0) / 100.0;
    items::PurchaseForm f;
    f.box[box::Code] = line.code;
    f.box[box::Description] = line.description;
    f.box[box::DiscountValue] = "0";
    f.box[box::RetailPrice] = CellNumber(line.retailPrice);
    f.box[box::Pieces] = std::to_string(line.pieces);
    f.box[box::DocumentNumber] = line.documentNumber;
    f.box[box::DocumentDate] = dateText(line.date);
    f.box[box::Minimum] = std::to_string(line.watchedMinimum.value_or(0));
    // The unit value includes VAT and the line value does not. At a rate of 24, 3 pieces at 2.50
    // make 7.50, divided by 1.24 is 6.048, rounded to 6.05.
    f.box[box::LineValue] =
        CellNumber(double(std::llround(line.unitValue * double(line.pieces) / (1 + rate) * 100)) / 100);
    f.box[box::Barcode] = line.barcode;
    f.box[box::NetworkBarcode] = line.code; // the entry asks for one
    f.box[box::UnitValue] = CellNumber(line.unitValue);
    f.box[box::DiscountPercent] = "0";
    f.box[box::ProfitPercent] = "0";
    f.vatPosition = items::VatPositionOfCode(line.vatCode);
    f.department = line.department;
    f.supplier = line.supplier;
    // The supplier must already have its row, as the form carries the name along with the id.
    f.supplierName = db_.scalar("SELECT epvnymia FROM Promhueytes WHERE AA = ?", {line.supplier})->toText();
    f.category = line.category;
    // The minimum box reads "0" both for no minimum and for a minimum of 0; this flag tells the
    // two apart.
    f.watchMinimum = line.watchedMinimum.has_value();
    const bool live = EventsLive;
    EventsLive = true; // as after the entry's boxes were left
    items::PriceWork work;
    const Outcome done =
        items::InsertPurchase(db_, context_.storeCode, context_.rights, context_.fourDecimalPrices, f, work, messages_);
    // Put back before the outcome is looked at, because refused() throws and would leave the flag
    // switched on.
    EventsLive = live;
    if (done != Outcome::Done)
        refused("purchase of " + line.code);
}

void StoreBuilder::supplierDocumentTotals(int64_t supplier, const QDate& date, const std::string& number, double value,
                                          double vat)
{
    // Supplier, date and number pick out the document; apart from them the form holds only the two
    // new totals.
    items::PurchaseForm f;
    f.supplier = supplier;
    f.box[items::box::DocumentDate] = dateText(date);
    f.box[items::box::DocumentNumber] = number;
    f.totalValue = CellNumber(value);
    f.totalVat = CellNumber(vat);
    messages_.answers.push_back(MsgResult::Yes);
    // A copy is raised, so the extra right ends with this call and the context keeps its own.
    UserRights rights = context_.rights;
    rights.maySeeHiddenKeys = true; // may type over the totals of any day's document
    if (!items::OverwriteDocumentTotals(db_, rights, f, messages_))
        refused("totals of document " + number);
}

int64_t StoreBuilder::sell(sales::SalesSession& s, const Sale& sale)
{
    namespace col = sales::col;
    // The session works on the shared context, so the right is raised there and not in a copy.
    // Each refused() below comes after the old value is put back, since it throws.
    const bool privileged = context_.rights.maySeeHiddenKeys;
    context_.rights.maySeeHiddenKeys = true; // dates another day and types totals over
    // A session can be passed in for several sales, so what the previous one left is cleared
    // first.
    s.reset();
    if (sale.replaces != 0) {
        // As the document search hands it over: the old head and lines, then the lines typed anew.
        if (!sales::LoadDocumentForChange(db_, s, messages_, sale.replaces)) {
            context_.rights.maySeeHiddenKeys = privileged;
            refused("change of document " + std::to_string(sale.replaces));
        }
        // The rows are asked for again after each deletion, so no row number is kept across one.
        // Type and date stay as loaded from the old document; in a change `sale.date` serves only
        // the failure text.
        while (!s.grid.lineRows().empty())
            s.deleteLine(s.grid.lineRows().front());
    } else {
        for (size_t i = 0; i < s.types().size(); ++i)
            if (s.types()[i].id == sale.type)
                s.selectType(i);
        s.boxes[sales::box::Date] = dateText(sale.date);
    }
    // An id of 0 leaves the customer as the session has it. Any other id is turned into its
    // position in the session's list, and one that is not there is refused.
    if (sale.customer != 0) {
        size_t i = 0;
        while (i < s.customers().size() && s.customers()[i].id != sale.customer)
            ++i;
        if (i == s.customers().size()) {
            context_.rights.maySeeHiddenKeys = privileged;
            refused("customer " + std::to_string(sale.customer));
        }
        s.selectCustomer(i);
    }
    // Typed boxes come after the type and the customer, so they stand over anything those choices
    // filled in.
    for (const auto& [box, text] : sale.typed)
        s.boxes[size_t(box)] = text;
    for (const SaleLine& l : sale.lines) {
        const int row = s.firstEmptyRow();
        s.cellEdited(row, col::Code, l.code);
        // A code cell that is empty after the edit means the session did not take the code, and
        // there is no line to go on with.
        if (s.grid.cell(row, col::Code).empty()) {
            context_.rights.maySeeHiddenKeys = privileged;
            refused("line of " + l.code);
        }
        // A quantity of 1 and a discount of 0 are not typed, so the row keeps what entering the
        // code gave it.
        if (l.quantity != 1)
            s.cellEdited(row, col::Quantity, std::to_string(l.quantity));
        if (l.discountPercent != 0)
            s.cellEdited(row, col::DiscountPct, CellNumber(l.discountPercent));
        // The total is typed last, so that no edit of quantity or discount follows it and works it
        // out anew.
        if (l.editedTotal)
            s.cellEdited(row, col::Total, CellNumber(*l.editedTotal));
    }
    // The name stays in the context after the sale, unlike the raised right.
    context_.userName = sale.user;
    if (sale.replaces == 0)
        s.paymentMode = uint8_t(sale.payment); // a change shows no payment dialog
    if (sale.replaces != 0) {
        // What choosing the document in the search hands the till; the change is confirmed.
        s.chooseForChange(sale.replaces);
        messages_.answers.push_back(MsgResult::Yes);
    }
    const Outcome done = s.issue();
    context_.rights.maySeeHiddenKeys = privileged;
    if (done != Outcome::Done)
        refused("document of " + dateText(sale.date));
    return s.lastStoredId();
}

int64_t StoreBuilder::sell(const Sale& sale)
{
    // A session for this one sale. Its lists must be loaded first, because the type and customer
    // are looked up in them by id.
    sales::SalesSession s(db_, context_, messages_);
    s.loadLists();
    return sell(s, sale);
}

int64_t StoreBuilder::publisher(const std::string& name)
{
    if (press::InsertPublisher(db_, context_.storeCode, name, messages_) != Outcome::Done)
        refused("publisher " + name);
    return lastId(db_, "Ekdotes", "Perigrafh", name);
}

void StoreBuilder::retirePublisher(int64_t publisher)
{
    UserRights rights;
    rights.maySeeHiddenKeys = true; // only such a user is offered the deletion
    messages_.answers.push_back(MsgResult::Ok);
    if (press::DeletePublisher(db_, rights, publisher, messages_) != Outcome::Done)
        refused("deletion of publisher " + std::to_string(publisher));
}

void StoreBuilder::publication(const std::string& code, const std::string& title, double price,
                               const std::string& barcode, double commission, std::optional<int64_t> watchedMinimum,
                               const std::string& networkBarcode)
{
    press::PublicationBoxes b;
    b.code = code;
    b.title = title;
    b.price = CellNumber(price);
    b.minimum = std::to_string(watchedMinimum.value_or(0));
    b.commission = CellNumber(commission);
    b.barcode = barcode;
    // Without a network barcode of its own the publication gets one made from its code: "1234"
    // gives "N1234".
    b.networkBarcode = networkBarcode.empty() ? "N" + code : networkBarcode;
    b.watchMinimum = watchedMinimum.has_value();
    if (press::InsertPublication(db_, context_.storeCode, b, messages_) != Outcome::Done)
        refused("publication " + title);
}

void StoreBuilder::pressDepartment(int department)
{
    settings::save("Zentara", "Stoixeia", "kathgoria", std::to_string(department));
}

std::vector<std::string> StoreBuilder::pressReceipt(const PressReceipt& note)
{
    press::NoteHeader header;
    header.publisherAa = note.publisher;
    header.publisherName = db_.scalar("SELECT Perigrafh FROM Ekdotes WHERE AA = ?", {note.publisher})->toText();
    header.number = note.number;
    header.date = note.date;
    const auto aa = press::FindOrCreateReceiptNote(db_, context_.storeCode, header, messages_);
    if (!aa)
        refused("delivery note " + note.number);
    const press::OpenNote open{*aa, note.number, note.date};
    std::vector<std::string> codes;
    for (const PressReceiptLine& l : note.lines) {
        // The issue code leads to its publication, which must have been added before. Title and
        // commission are taken from it, while the price comes from the line.
        const auto publication = press::PressStore(db_).publicationByCode(press::PublicationCodeOf(l.issueCode));
        if (!publication)
            refused("issue " + l.issueCode);
        press::LineBoxes b;
        b.title = publication->title;
        b.issueCode = l.issueCode;
        b.issueDescription = l.issueDescription;
        b.price = CellNumber(l.price);
        b.quantity = std::to_string(l.copies);
        b.minimum = std::to_string(l.watchedMinimum.value_or(0));
        b.watchMinimum = l.watchedMinimum.has_value();
        b.commission = CellNumber(publication->commission);
        b.df = std::to_string(l.df);
        const auto added = press::AddReceiptLine(db_, open, b, messages_);
        if (!added)
            refused("receipt line " + l.issueCode);
        // The codes returned stand in the order of the note's lines, one for each, so a test can
        // pass them on to a sale or a return.
        codes.push_back(added->itemCode);
    }
    return codes;
}

void StoreBuilder::pressReturn(const PressReturn& note)
{
    press::ReturnsStore store(db_);
    const std::string publisher = db_.scalar("SELECT Perigrafh FROM Ekdotes WHERE AA = ?", {note.publisher})->toText();
    const std::string numberText = std::to_string(note.number);
    // An existing note with the same date, publisher and number is used again, so two calls that
    // agree on these add their lines to one note.
    const press::ReturnNoteId id = [&] {
        if (auto found = store.findNote(note.date, note.publisher, note.number))
            return *found;
        return store.createNote(note.date, note.publisher, publisher, note.number, numberText);
    }();
    for (const PressReturnLine& l : note.lines) {
        const auto item = store.itemByCode(l.itemCode);
        if (!item)
            refused("returned item " + l.itemCode);
        // The entry holds its numbers as text because the check works on what the window's boxes
        // would hold. The stock is asked for on each line, and an item without any counts as 0.
        press::ReturnEntry entry{std::to_string(item->aa),
                                 item->code,
                                 item->title,
                                 item->issueCode,
                                 item->issueDescription,
                                 CellNumber(item->price),
                                 std::to_string(store.stockOf(item->code).value_or(0)),
                                 std::to_string(l.copies)};
        if (!press::ValidateReturnLine(entry, messages_))
            refused("return of " + l.itemCode);
        press::NewReturnLine line;
        line.note = id.note;
        line.itemId = item->aa;
        // Taken from the checked entry and not asked for again, so the line stores the same stock
        // figure the check was given.
        line.stock = int32_t(regional::cLng(entry.stock));
        line.quantity = int32_t(l.copies);
        line.date = note.date;
        store.addLine(line);
    }
}

void StoreBuilder::correctStock()
{
    // The answer is queued only when there are rows to remove; with nothing to confirm it would
    // stay in the queue and go to the next box.
    if (!items::ListEmptyDuplicateStockRows(db_).empty()) {
        messages_.answers.push_back(MsgResult::Yes);
        if (items::RemoveEmptyDuplicateStockRows(db_, messages_) != Outcome::Done)
            refused("removal of empty stock rows");
    }
    // This second step runs whether or not the first had rows to remove, and has an answer of its
    // own.
    messages_.answers.push_back(MsgResult::Yes);
    if (items::ChangeReturnedPressCodes(db_, messages_) != Outcome::Done)
        refused("change of returned press codes");
}

void StoreBuilder::changeStock(const std::string& code, int64_t pieces)
{
    messages_.answers.push_back(MsgResult::Yes);
    if (items::ChangeItemStock(db_, messages_, {code, "", ""}, std::to_string(pieces)) != Outcome::Done)
        refused("stock of " + code);
}

void StoreBuilder::rebuildStock(const QDate& day, items::StockRebuildSummary* summary)
{
    // No answer is queued here, so a box shown by the rebuild gets the default one when the queue
    // is empty. The rebuild reports its end in a type of its own, not as an Outcome.
    if (items::RebuildStockOn(db_, messages_, dateText(day), summary) != items::RebuildEnd::Done)
        refused("stock rebuild of " + dateText(day));
}

} // namespace kiostra::test
