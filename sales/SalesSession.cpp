/*
 * Carries a sale from an empty window to a stored and printed document. cellEdited() turns an edit
 * into an item lookup, a stock check and recalculated amounts; issue() then runs validate(),
 * store() and, for a new document, printAndTell(), before reset() clears the way for the next
 * sale. The grid texts and the boxes are the shared state: a step reads what an earlier one wrote
 * there, rounding included. loadLists() has to come before reset(), which picks the default type
 * and customer out of the lists. An item found by lookupItemByCode() waits in item_ until
 * fillRowFromItem() copies it into the row.
 */
#include "sales/SalesSession.h"

#include "database/FileCheck.h"

#include "common/Counters.h"
#include "common/Procs.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Regional.h"
#include "platform/Text.h"

#include <QDateTime>

#include <cmath>
#include <stdexcept>

namespace kiostra::sales {

namespace {

constexpr const char* kTitle = "Προσοχή";

// Only a whole number can name an id: a setting with a fraction or no number gives nothing, and
// reset() then matches no list entry.
std::optional<int64_t> settingId(const std::string& text)
{
    const auto v = regional::parseNumber(text);
    if (!v || *v != std::floor(*v))
        return std::nullopt;
    return int64_t(*v);
}

// Text that is not a number, or lies beyond 2,000,000,000 either way, counts as 1 piece. The limit
// stays under 2,147,483,647, the largest value of a 32-bit long.
long wholeQuantity(const std::string& text)
{
    const auto v = regional::parseNumber(text);
    if (!v || std::fabs(*v) > 2e9)
        return 1;
    return long(regional::cLng(*v));
}

std::string todayText()
{
    return regional::formatDate(QDate::currentDate());
}

} // namespace

SalesSession::SalesSession(Database& db, WindowContext& context, Messages& messages)
        : db_(db), context_(context), messages_(messages)
{}

// The same right opens the line total in editAllowed() and lifts the date lock in validate().
bool SalesSession::privileged() const
{
    return context_.rights.maySeeHiddenKeys;
}

// ---- Lists and head ---------------------------------------------------------------------

void SalesSession::loadLists()
{
    // typeIndex_ and customerIndex_ are positions in these lists, so after a reload they may point
    // at other entries until something is selected again.
    types_ = LiveDocumentTypes(db_);
    customers_ = LiveCustomers(db_);
}

int64_t SalesSession::selectedTypeId() const
{
    return typeIndex_ ? types_[*typeIndex_].id : 0;
}
int64_t SalesSession::selectedCustomerId() const
{
    return customerIndex_ ? customers_[*customerIndex_].id : 0;
}

bool SalesSession::typeStoredToday(int64_t typeId)
{
    return TypeStoredOn(db_, typeId, QDate::currentDate());
}

// Numbering starts at 1 until the type has a document stored today, then follows the type's last
// number. There is no upper limit here: after 32765 it proposes 32766, which store() turns into 1.
int64_t SalesSession::proposedNumber(int64_t typeId)
{
    if (!typeStoredToday(typeId))
        return 1;
    return LastNumberOfType(db_, typeId) + 1;
}

void SalesSession::loadType(int64_t id)
{
    if (const auto type = ReadDocumentType(db_, id)) {
        boxes[box::Series] = type->series;
        typeBringsBack_ = type->bringsBack;
        boxes[box::Number] = std::to_string(proposedNumber(id));
        // The proposal is remembered as text so that store() can tell an untouched number, which
        // it may move on, from one the cashier changed, which it must refuse when taken.
        proposedText_ = boxes[box::Number];
        numberTyped_ = false;
    } else {
        typeBringsBack_ = false;
    }
}

void SalesSession::selectType(std::optional<size_t> index)
{
    // An index past the end of the list counts as no selection, so selectedTypeId() can index
    // types_ without a check of its own.
    typeIndex_ = index && *index < types_.size() ? index : std::nullopt;
    if (typeIndex_)
        loadType(types_[*typeIndex_].id);
    else
        typeBringsBack_ = false;
}

void SalesSession::selectCustomer(std::optional<size_t> index)
{
    customerIndex_ = index && *index < customers_.size() ? index : std::nullopt;
    if (!customerIndex_)
        return;
    // The details land in consecutive boxes starting at the customer code, so their order and the
    // order of the box constants must stay in step.
    if (const auto details = ReadCustomerDetails(db_, customers_[*customerIndex_].id))
        for (size_t i = 0; i < details->size(); ++i)
            boxes[size_t(box::CustomerCode) + i] = (*details)[i];
}

void SalesSession::reset()
{
    for (int i = 0; i <= box::ReceiptName; ++i)
        boxes[size_t(i)].clear();
    boxes[box::Date] = todayText();
    // validate() compares the date box with this copy to find out whether an operator without the
    // right has moved the date.
    dateAtReset_ = boxes[box::Date];
    boxes[box::Time] = regional::formatTime(QTime::currentTime());
    boxes[box::Dispatch] = storesettings::readDispatchPlace();
    boxes[box::Destination] = storesettings::readDestination();
    boxes[box::Purpose] = storesettings::readPurpose();
    boxes[box::GrandTotal] = "0";
    boxes[box::Drachma] = "0";
    boxes[box::StockReadout].clear();
    grid.reset();
    totals = VatTotals{};
    currentRow = 1;
    currentColumn = 1;
    typeIndex_.reset();
    customerIndex_.reset();
    changeMode_ = false;
    documentToChange_ = 0;
    issueCaption = kIssueCaption;

    // Selecting the type must come after the boxes are cleared, because loadType() writes the
    // series and the proposed number into them. The first type with the configured id is taken.
    const auto typeSetting =
        settingId(storesettings::readRegisterDocument(storesettings::DocumentReader::SalesWindowType));
    std::optional<size_t> t;
    for (size_t i = 0; typeSetting && i < types_.size() && !t; ++i)
        if (types_[i].id == *typeSetting)
            t = i;
    if (t)
        selectType(t);
    else
        typeListEnabled_ = false;

    // "0" is the code validate() reads as no customer. It goes in before the default customer is
    // looked for, so that selectCustomer() can overwrite it with the real details.
    boxes[box::CustomerCode] = "0";
    const auto customerSetting =
        settingId(storesettings::readRetailCustomer(storesettings::CustomerReader::SalesWindow));
    std::optional<size_t> c;
    for (size_t i = 0; customerSetting && i < customers_.size() && !c; ++i)
        if (customers_[i].id == *customerSetting)
            c = i;
    if (c)
        selectCustomer(c);
    else
        customerListEnabled_ = false;

    EventsLive = true;
    // store() reads this text back as the rate in the document head, which is why it is written
    // with a decimal comma.
    euroRateLabel = "340,75";
    paymentMode = 0;
    storeArmed = true;
}

// ---- Grid ---------------------------------------------------------------------------------

bool SalesSession::editAllowed(int row, int column) const
{
    switch (column) {
    case col::Code:
    case col::Description:
    case col::Issue:
    case col::Quantity:
    case col::DiscountPct: return true;
    // A code with a percent sign opens its line total to every operator; the total of another line
    // needs the right.
    case col::Total: return grid.cell(row, col::Code).find('%') != std::string::npos || privileged();
    default: return false;
    }
}

// Holds the cursor on a row that has not become a line yet, so no gap arises above a later line.
// From an unnumbered row 3 a move to row 5 stays on 3, while a move up to row 2 is allowed.
int SalesSession::allowedRow(int oldRow, int newRow) const
{
    if (oldRow >= 1 && newRow > oldRow && grid.cell(oldRow, col::Number).empty())
        return oldRow;
    return newRow;
}

// Has to follow a change to a line: totalWithinCap() and store() take the amounts from the texts
// written here and do not add up the lines again.
void SalesSession::recalcTotals()
{
    totals = RecalcTotals(grid, context_.euroRate, context_.fourDecimalPrices);
    boxes[box::GrandTotal] = totals.grandText;
    boxes[box::Drachma] = totals.drachmaText;
}

void SalesSession::advance(int row)
{
    // Makes sure the row the cursor moves to exists. In a grid of 200 rows the last is row 199;
    // advancing from it adds row 200 first.
    if (row >= grid.rowCount() - 1)
        grid.setRowCount(grid.rowCount() + 1);
    currentRow = row + 1;
    currentColumn = col::Code;
}

// On success item_ holds the article and the row its id, ready for fillRowFromItem(). A barcode
// needs both passes: the first finds no such code, writes the code of the barcode's item into the
// cell, and the second seeks by that cell.
bool SalesSession::lookupItemByCode(int row, const std::string& code)
{
    // An empty code names nothing: looked up as a barcode it would match the first item
    // that has no barcode.
    if (trimmed(code).empty()) {
        grid.set(row, col::ItemId, "0");
        return false;
    }
    // Seek by code; failing that by barcode, which names the item's code for a second seek.
    for (int pass = 0; pass < 2; ++pass) {
        const CodeLookup found = FindSaleItem(db_, pass == 0 ? code : grid.cell(row, col::Code));
        if (found.item) {
            item_ = *found.item;
            grid.set(row, col::ItemId, std::to_string(item_.aa));
            // A returned item is found but not for sale. The false answer sends the caller down
            // the same path as an unknown code, although item_ and the id cell are already filled.
            return !item_.returned;
        }
        if (found.anyRow || pass == 1)
            break; // rows of the code without a catalogue or press row: not found
        const auto hit = FindItemByBarcode(db_, code);
        if (!hit)
            break;
        grid.set(row, col::ItemId, std::to_string(hit->aa));
        grid.set(row, col::Code, hit->code);
    }
    grid.set(row, col::ItemId, "0");
    return false;
}

// Needs a lookupItemByCode() that has just succeeded, since the values come from item_. The line
// number is left to the caller, who writes it only on true: the number is what makes the row a
// line for the walks over the grid.
bool SalesSession::fillRowFromItem(int row)
{
    // The extra 1 is the piece about to be added, because a new row has no number yet and the
    // stock count stops in front of it. With 3 in stock and 3 already on the lines, 3 - 3 - 1 = -1
    // and the item is refused.
    if (!storesettings::readSalesWithoutStock() && stockAvailable(item_.code, 1) < 0 && !typeBringsBack_) {
        messages_.show(text::NoStockToSell, kTitle, MsgIcon::Information);
        grid.set(row, col::Number, "");
        grid.set(row, col::Code, "");
        return false;
    }
    grid.set(row, col::Code, item_.code);
    grid.set(row, col::Description, item_.description);
    grid.set(row, col::Issue,
             trimmed(item_.issueText, kBlanksAndTabs) == "0" || item_.issueText.empty() ? " " : item_.issueText);
    grid.set(row, col::Unit, "Τεμ.");
    grid.set(row, col::Quantity, "1");
    grid.set(row, col::Vat, vatTextOfCode(item_.vatCode));
    // Comes after the quantity and the VAT percent are in their cells, because the line values are
    // worked out from what the row holds.
    FillInitialLineValues(grid, row, item_.price, context_.fourDecimalPrices);
    grid.set(row, col::ItemId, std::to_string(item_.aa));
    grid.set(row, col::Department, std::to_string(item_.department));
    return true;
}

// Writes only the code. The rest of the row comes from the lookupAndFill() that the caller runs
// next with that code.
bool SalesSession::lookupItemByTitleAndIssue(int row)
{
    // The description finder pads the title to the width of its list, and the collation counts
    // trailing blanks: both sides are compared trimmed.
    const std::string title = trimmed(grid.cell(row, col::Description));
    const std::string issue = trimmed(grid.cell(row, col::Issue));
    if (title.empty())
        return false;
    const auto code = FindCodeByTitleAndIssue(db_, title, issue);
    if (code)
        grid.set(row, col::Code, *code);
    return code.has_value();
}

// What would be left of the item once the document's lines and the extra pieces are taken: 10 in
// stock, lines of 4 and 3 and an extra 1 give 2. An item without a stock row gives -1, so callers
// that test for a negative result refuse it like a shortage.
long SalesSession::stockAvailable(const std::string& code, long extra)
{
    long sum = 0;
    for (int r = 1; r < grid.rowCount() && !grid.cell(r, col::Number).empty(); ++r) {
        if (grid.cell(r, col::Code) != code)
            continue;
        const long q = wholeQuantity(grid.cell(r, col::Quantity));
        // The count also tidies the grid: a quantity it reads is written back as the whole number
        // it counted, so the cell and the sum agree.
        grid.set(r, col::Quantity, std::to_string(q));
        sum += q;
    }
    sum += extra;
    const auto stock = StockOnHand(db_, code);
    if (!stock)
        return -1;
    return *stock - sum;
}

void SalesSession::changeItemPrice(const std::string& code, int row)
{
    // Typing over a total while changing a stored document leaves the catalogue price alone.
    if (documentToChange_ != 0)
        return;
    const auto total = cellValue(grid.cell(row, col::Total));
    if (!total) {
        messages_.show(text::BadPrice, kTitle, MsgIcon::Critical);
        return;
    }
    // The cell is the line total: the catalogue keeps the price of one piece.
    long qty = wholeQuantity(grid.cell(row, col::Quantity));
    // Avoids a division by zero. Otherwise the total is shared out: 9 for 3 pieces stores a price
    // of 3, while 0,01 for 3 pieces would fall below the minimum and is stored as 0.01.
    if (qty == 0)
        qty = 1;
    // A price below the smallest amount would refuse every later line of the item.
    const double price = std::max(TruncateAmount(*total / double(qty), context_.fourDecimalPrices), 0.01);
    SetCatalogueRetailPrice(db_, code, price);
}

// Takes whatever code the cell holds after a finder or a title search. A row refused for lack of
// stock gets no number, and a row whose code finds nothing is deleted, so no half-filled row stays
// among the lines.
void SalesSession::lookupAndFill(int row)
{
    if (lookupItemByCode(row, grid.cell(row, col::Code))) {
        if (fillRowFromItem(row)) {
            grid.set(row, col::Number, std::to_string(row));
            advance(row);
        }
    } else {
        deleteLine(row);
    }
}

// True for text in one of the three lookup columns of a row that is not a line yet. A numbered row
// is left out: running the code lookup on it again would refill it and set its quantity back to 1.
bool SalesSession::unchangedEntryCounts(int row, int column) const
{
    if (column != col::Code && column != col::Description && column != col::Issue)
        return false;
    if (row < 1 || row >= grid.rowCount() || !grid.cell(row, col::Number).empty())
        return false;
    return !trimmed(grid.cell(row, column)).empty();
}

void SalesSession::openFinder(FinderKind kind, int row)
{
    if (!finder)
        return;
    ++findersOpened_;
    // Callers read the row straight after this call, so the finder must have written its choice
    // into the grid by the time it returns. Without a finder they go on with the row as it stands.
    finder(kind, row);
}

void SalesSession::cellEdited(int row, int column, const std::string& typed)
{
    if (row < 1)
        return;
    const std::string before = grid.cell(row, column);
    // The typed text goes into the grid before the switch, since the lookups, the stock count and
    // the line arithmetic read their cells from there. The old text is kept for the cases that
    // have to put it back.
    grid.set(row, column, typed);
    currentRow = row;
    currentColumn = column;
    switch (column) {
    case col::Code: {
        if (typed.empty())
            return;
        if (lookupItemByCode(row, typed)) {
            if (fillRowFromItem(row)) {
                grid.set(row, col::Number, std::to_string(row));
                advance(row);
            }
            break;
        }
        // The finder starts from at most nine characters of the code. If it changes nothing, the
        // shortened code is what lookupAndFill() seeks, and the row is deleted when that fails
        // too.
        grid.set(row, col::Code, leftChars(grid.cell(row, col::Code), 9));
        openFinder(FinderKind::ByCode, row);
        lookupAndFill(row);
        break;
    }
    case col::Description: {
        // The mark works once: it lets a single description edit stand without a lookup, then
        // clears itself.
        if (keepDescriptionMark_ == 39) {
            keepDescriptionMark_ = 0;
            break;
        }
        // The code is emptied before the finder opens, so a code found there afterwards can only
        // be a fresh choice and not that of the previous item.
        grid.set(row, col::ItemId, "0");
        grid.set(row, col::Code, "");
        openFinder(FinderKind::ByDescription, row);
        // Nothing was picked but the title stays: the cursor moves to the issue, whose own case
        // can find the code from title and issue together. Going on to lookupAndFill() with an
        // empty code would delete the row.
        if (grid.cell(row, col::Code).empty() && !grid.cell(row, col::Description).empty()) {
            currentColumn = col::Issue;
            return;
        }
        lookupAndFill(row);
        break;
    }
    case col::Issue:
        if (!lookupItemByTitleAndIssue(row)) {
            grid.set(row, col::Code, "");
            openFinder(FinderKind::ByCode, row);
        }
        lookupAndFill(row);
        break;
    case col::Quantity: {
        // 0 stands for an old quantity that was empty or not a number, which wholeQuantity() alone
        // would pass off as 1.
        const long oldQty = cellValue(before) ? wholeQuantity(before) : 0;
        // Must be in the grid before the stock check, which adds up the cells. With 5 in stock, 2
        // on another line and 4 typed here, 5 - 6 = -1 and the old quantity goes back.
        grid.set(row, col::Quantity, std::to_string(wholeQuantity(typed)));
        // A type that brings goods back needs no stock.
        if (!storesettings::readSalesWithoutStock() && !typeBringsBack_ &&
            stockAvailable(grid.cell(row, col::Code)) < 0) {
            messages_.show(text::NotEnoughStock, kTitle, MsgIcon::Information);
            grid.set(row, col::Quantity, std::to_string(oldQty));
            break;
        }
        RescaleLineForQuantity(grid, row, oldQty);
        recalcTotals();
        advance(row);
        break;
    }
    case col::DiscountPct:
        if (!cellValue(typed))
            grid.set(row, col::DiscountPct, "0");
        RecalcLineForDiscount(grid, row, context_.fourDecimalPrices);
        break;
    case col::Total: {
        const auto v = cellValue(typed);
        if (!v) {
            messages_.show(text::BadPrice, kTitle, MsgIcon::Critical);
            grid.set(row, col::Total, before); // the totals keep reading a number
            break;
        }
        // A typed zero becomes 0,01, because validate() refuses a document that has a line with a
        // zero total.
        if (*v == 0)
            grid.set(row, col::Total, "0,01");
        // The stored net and VAT must be those of the price charged.
        if (!grid.cell(row, col::Number).empty())
            RecalcLineForTotal(grid, row, context_.fourDecimalPrices);
        if (!grid.cell(row, col::Code).empty())
            changeItemPrice(grid.cell(row, col::Code), row);
        break;
    }
    default: break;
    }
    recalcTotals();
}

void SalesSession::deleteLine(int row)
{
    if (row < 1)
        return;
    grid.setRowCount(grid.rowCount() + 1);
    for (int c = 1; c < kColumns; ++c)
        grid.set(row, c, "");
    int r = row;
    // The move ends only where the next row has neither code nor number, so a row with just one of
    // them moves up as well.
    while (r + 1 < grid.rowCount() && !(grid.cell(r + 1, col::Code).empty() && grid.cell(r + 1, col::Number).empty())) {
        for (int c = 1; c < kColumns; ++c)
            grid.set(r, c, grid.cell(r + 1, c));
        ++r;
    }
    for (int c = 0; c < kColumns; ++c)
        grid.set(r, c, "");
    // The cursor goes to the row just emptied, the first free one after the remaining lines.
    currentRow = r;
    recalcTotals();
}

// Shows what is left after this document's own lines: 10 in stock with 4 on the lines reads 6.
std::optional<long> SalesSession::stockReadout(int row)
{
    const long v = stockAvailable(grid.cell(row, col::Code));
    if (v == -1) {
        messages_.show(text::NotOnItem, kTitle, MsgIcon::Information);
        return std::nullopt;
    }
    boxes[box::StockReadout] = std::to_string(v);
    return v;
}

// ---- Issue --------------------------------------------------------------------------------

bool SalesSession::totalWithinCap()
{
    // Exactly 250 passes and 250,01 does not. The check stands apart from validate(), which does
    // not run it.
    if (cellNumber(boxes[box::GrandTotal]) > 250) {
        messages_.show(text::CapExceeded, "Προσοχή στο σύνολο", MsgIcon::Information);
        return false;
    }
    return true;
}

// Stops at the first failing check, so the operator gets one message at a time. The later steps
// build on it: store() and printAndTell() use the selected type, the date and the time without
// testing them again.
bool SalesSession::validate()
{
    auto fail = [this](const char* message, const char* title, MsgIcon icon = MsgIcon::Information) {
        messages_.show(message, title, icon);
        return false;
    };
    if (context_.storeCode == 0)
        return fail("Δεν έχει οριστεί ό κωδικός του καταστήματος", kTitle);
    if (!typeIndex_)
        return fail("Δεν έχει ορίσει το είδος του παραστατικού", kTitle);
    if (boxes[box::CustomerCode] == "0")
        return fail("Δεν έχει οριστεί ο πελάτης", kTitle);
    if (trimmed(boxes[box::Series], kBlanksAndTabs).empty())
        return fail("Δεν έχετε ορίσει τη σειρά του παραστατικού", kTitle);
    if (trimmed(boxes[box::Number], kBlanksAndTabs).empty() || !regional::isNumeric(boxes[box::Number]))
        return fail("Δεν έχετε ορίσει τον αριθμό του παραστατικού", kTitle);
    // store() dereferences the parsed date and time, so this check and the one on the time below
    // must stay in front of it.
    if (!regional::isDate(boxes[box::Date]))
        return fail("Η ημερομηνία είναι λάθος", "Λάθος στην ημερομηνία");
    // The date box is checked again here: leaving the box is not the only way to change it.
    if (!privileged() && !changeMode_ && regional::parseDate(boxes[box::Date]) != regional::parseDate(dateAtReset_))
        return fail(text::NoDateRight, kTitle);
    if (!regional::parseTime(boxes[box::Time]))
        return fail(" H ώρα έκδοσης του παραστατικού είναι λάθος", "Λάθος στην ώρα");
    if (trimmed(boxes[box::CustomerCode], kBlanksAndTabs).empty())
        return fail("Δεν έχετε δώσει το κωδικό του πελάτη", "Λάθος στο κωδικό του πελάτη'");
    if (!customerIndex_)
        return fail("Δεν έχετε ορίσει το πελάτη ", "Προσοχή στον πελάτη");
    // The customer list was read earlier by loadLists(), so the database is asked whether the
    // customer is still there.
    if (!CustomerExists(db_, selectedCustomerId()))
        return fail("Δεν υπάρχει ο πελάτης καταχωρημένος", "Προσοχή στο κωδικό του πελάτη", MsgIcon::Critical);
    if (grid.cell(1, col::Number).empty())
        return fail("Δεν υπάρχουν είδη προς τιμολόγηση", kTitle);
    const auto lines = grid.lineRows();
    if (lines.empty()) // a numbered first row without a code holds no line to store
        return fail("Δεν υπάρχουν είδη προς τιμολόγηση", kTitle);
    // These are the same rows store() writes, so a leftover after the first gap neither blocks the
    // document nor gets into it.
    for (int r : lines) {
        if (cellNumber(grid.cell(r, col::Total)) == 0)
            return fail("Υπάρχει μηδενική τιμή στην αξία πώλησης", "Προσοχή στις τιμές", MsgIcon::Critical);
        if (cellNumber(grid.cell(r, col::Quantity)) == 0)
            return fail("Υπάρχει μηδενική τιμή στην ποσότητα", "Προσοχή στις ποσότητες", MsgIcon::Critical);
    }
    return true;
}

Receipt SalesSession::receipt() const
{
    Receipt r;
    // The fields are filled by position, so this order has to match the members of ReceiptLine.
    // The grid must still hold the document, which means building the receipt before reset().
    for (int row : grid.lineRows())
        r.grid.push_back(ReceiptLine{grid.cell(row, col::Number), grid.cell(row, col::Description),
                                     grid.cell(row, col::Quantity), grid.cell(row, col::Vat), grid.cell(row, col::Net),
                                     grid.cell(row, col::VatValue), grid.cell(row, col::Department),
                                     grid.cell(row, col::Total)});
    r.skipVatZeroLines = skipVatZeroLines;
    r.paymentMode = paymentMode;
    r.euroMode = context_.euroMode;
    return r;
}

void SalesSession::retireOldDocument(int64_t oldId)
{
    // Another till may have changed the document since it was loaded: retiring it twice would
    // leave two replacements. Throwing rolls the whole issue back.
    if (!RetireDocument(db_, oldId))
        throw std::runtime_error(text::OldDocumentGone);
}

// Writes the head, the lines, the stock movements and the type's last number in one transaction;
// an exception on the way leaves before commit(), and nothing of it is kept. Expects a document
// that has passed validate().
void SalesSession::store()
{
    const int64_t typeId = selectedTypeId();
    const auto number = regional::parseNumber(boxes[box::Number]);
    // Numbers run up to 32765. A proposal of 32766 is issued as 1, and the flag later lets the
    // type's last number go down, which it otherwise does only for the first document of the day.
    const bool wrapped = !number || *number > 32765;
    if (wrapped)
        boxes[box::Number] = "1";
    const int64_t typedNumber = wrapped ? 1 : int64_t(regional::cLng(*number));
    const auto date = regional::parseDate(boxes[box::Date]);
    const auto time = regional::parseTime(boxes[box::Time]);

    Transaction tx(db_);
    if (changeMode_ && documentToChange_ != 0)
        retireOldDocument(documentToChange_);

    // Only a new document of today that is the first of its type today starts the type's
    // numbering again; a changed document, or one dated another day, never moves it back.
    const bool firstToday = !changeMode_ && date == QDate::currentDate() && !typeStoredToday(typeId);
    // Another till may have issued a document of this type since the number was proposed.
    // The proposal moves on to the next free number; a number the cashier typed is refused.
    int64_t docNumber = typedNumber;
    if (DocumentNumberTaken(db_, typeId, docNumber, *date)) {
        // Besides the flag, the text itself is compared, so a number box that differs from the
        // proposal counts as the cashier's own choice.
        if (changeMode_ || numberTyped_ || boxes[box::Number] != proposedText_)
            throw NumberTaken(docNumber);
        // Asks the database afresh. If two tills both proposed 7 and the other stored first, this
        // one gets 8 and shows it in the box.
        docNumber = proposedNumber(typeId);
        // Steps over numbers that are taken, going from 32765 back to 1. The count of tries ends
        // the search even if no number is free.
        for (int tries = 0; DocumentNumberTaken(db_, typeId, docNumber, *date) && tries < 32765; ++tries)
            docNumber = docNumber >= 32765 ? 1 : docNumber + 1;
        boxes[box::Number] = std::to_string(docNumber);
    }

    DocumentHead head;
    head.id = NextCounterValue(db_, "timologio");
    head.stamp = CurrentMinuteStamp;
    head.type = typeId;
    head.series = boxes[box::Series];
    head.number = docNumber;
    head.date = *date;
    head.time = *time;
    head.customer = selectedCustomerId();
    // The VAT amounts are read from the texts of the summary, so the stored figures are the
    // rounded ones shown and not the sums behind them.
    for (size_t k = 0; k < head.vatRows.size(); ++k)
        head.vatRows[k] = {cellNumber(totals.rowTexts[k][0]), cellNumber(totals.rowTexts[k][1])};
    head.total = regional::rounded(cellNumber(boxes[box::GrandTotal]), 2);
    head.name = boxes[box::ReceiptName];
    head.bringsBack = typeBringsBack_;
    head.dispatch = leftChars(boxes[box::Dispatch], 15);
    head.destination = leftChars(boxes[box::Destination], 15);
    head.purpose = leftChars(boxes[box::Purpose], 15);
    head.drachma = cellNumber(boxes[box::Drachma]);
    head.rate = cellNumber(euroRateLabel);
    head.user = leftChars(context_.userName, 25);
    head.payment = int(paymentMode);
    // firstToday had to be worked out before this insert; afterwards typeStoredToday() would count
    // the document itself.
    InsertDocumentHead(db_, head);

    for (int r : grid.lineRows()) {
        const auto& g = grid;
        const long qty = wholeQuantity(g.cell(r, col::Quantity));
        DocumentLine line;
        line.itemId = int64_t(cellNumber(g.cell(r, col::ItemId)));
        line.code = g.cell(r, col::Code);
        line.description = g.cell(r, col::Description);
        line.issue = g.cell(r, col::Issue);
        line.unit = g.cell(r, col::Unit);
        line.quantity = int64_t(qty);
        line.vat = cellNumber(g.cell(r, col::Vat));
        line.netPrice = cellNumber(g.cell(r, col::NetPrice));
        line.gross = cellNumber(g.cell(r, col::Gross));
        line.discountPercent = cellNumber(g.cell(r, col::DiscountPct));
        line.discount = cellNumber(g.cell(r, col::Discount));
        line.net = cellNumber(g.cell(r, col::Net));
        line.vatValue = cellNumber(g.cell(r, col::VatValue));
        line.department = int64_t(cellNumber(g.cell(r, col::Department)));
        // Passing through the two-decimal format cuts the stored total to cents: 1,923 is stored
        // as 1.92.
        line.total = cellNumber(regional::format(cellNumber(g.cell(r, col::Total)), "###,##0.00"));
        InsertDocumentLine(db_, head.id, CurrentMinuteStamp, line);
        // A line whose stock cannot be moved refuses the whole document (rolled back).
        const std::string code = trimmed(g.cell(r, col::Code), kBlanksAndTabs);
        // A sale of 3 pieces moves the stock by -3, a type that brings goods back by +3.
        if (!MoveStock(db_, code, typeBringsBack_ ? int64_t(qty) : -int64_t(qty)))
            throw std::runtime_error(text::NoStockRow + code);
    }
    // The type's last number: reset by the first document of the day, else never backwards.
    SetLastNumber(db_, typeId, docNumber, firstToday || wrapped);
    tx.commit();
    // Set after the commit, so it cannot name a document that was rolled back.
    lastStoredId_ = head.id;
}

Outcome SalesSession::issue()
{
    if (!validate())
        return Outcome::Refused;
    if (changeMode_) {
        // Any answer other than No goes on with the change. No drops the loaded document and its
        // edits through reset().
        const bool goOn = messages_.show("Να γίνει η μεταβολή του παραστατικού;", "Μεταβολή", MsgIcon::Question,
                                         MsgButtons::YesNo) != MsgResult::No;
        if (!goOn) {
            reset();
            return Outcome::Declined;
        }
    } else {
        // A new document carries the time of issue, not the time the window was cleared; a changed
        // one keeps the time in its box.
        boxes[box::Time] = regional::formatTime(QTime::currentTime());
    }
    if (trimmed(boxes[box::ReceiptName], kBlanksAndTabs).empty() && customerIndex_)
        boxes[box::ReceiptName] = customers_[*customerIndex_].text;
    if (!storeArmed)
        return Outcome::Busy;
    // Keeps a second issue() out while this one stores, prints or shows a message; it is answered
    // with Busy. Both failure paths and the normal end arm it again.
    storeArmed = false;
    const bool changeMode = changeMode_;
    try {
        store();
    } catch (const NumberTaken& e) {
        // Nothing is reset on a refusal, so the cashier can correct the number and issue the same
        // lines again.
        storeArmed = true;
        messages_.show(std::string(text::NotStored) + "\r" + text::numberTaken(e.number), kTitle, MsgIcon::Information);
        return Outcome::Refused;
    } catch (const std::exception& e) {
        storeArmed = true;
        // An engine error is told in Greek with the file and its number; its own words go to the log.
        const std::string detail = dynamic_cast<const DbError*>(&e) ? databaseErrorText(e, db_.path()) : e.what();
        messages_.show(std::string(text::NotStored) + "\r" + detail, kTitle, MsgIcon::Critical);
        return Outcome::Failed;
    }
    // The document is already committed, so trouble at the register cannot undo it. registerTalk
    // must have run its callback before returning, because reset() below empties the grid and
    // boxes that printAndTell() reads.
    if (!changeMode && print) {
        if (registerTalk)
            registerTalk([this] { printAndTell(); });
        else
            printAndTell();
    }
    reset();
    storeArmed = true;
    return Outcome::Done;
}

void SalesSession::printAndTell()
{
    IssuedDocument doc;
    doc.changeMode = false;
    doc.storeWithoutPrinting = storeWithoutPrinting;
    doc.documentType = long(selectedTypeId());
    doc.receipt = receipt();
    // The drivers' messages say what went wrong on the register; only the store knows what
    // was kept, and a cashier who believes it lost would sell it twice. Of a receipt the
    // register has nothing of, the driver's words and the stored document's name are one
    // message: two would tell the cashier two things to do.
    const PrintReport printed = print(doc);
    // The selection is still there, since validate() demanded a type and reset() has not run yet.
    // A result that matches none of the branches below brings no message.
    const std::string type = types_[*typeIndex_].text;
    const std::string series = trimmed(boxes[box::Series], kBlanksAndTabs);
    if (printed.result == PrintResult::NothingPrinted)
        messages_.show((printed.registerText.empty() ? "" : printed.registerText + "\r") +
                           text::storedNothingPrinted(type, series, boxes[box::Number]),
                       kTitle, MsgIcon::Exclamation);
    else if (printed.result == PrintResult::NotConfirmed)
        messages_.show(text::storedNotPrinted(type, series, boxes[box::Number]), kTitle, MsgIcon::Exclamation);
    else if (printed.result == PrintResult::HeldBack)
        messages_.show(text::storedWithoutPrinting(type, series, boxes[box::Number], storeWithoutPrintingLocked),
                       kTitle, MsgIcon::Exclamation);
}

} // namespace kiostra::sales
