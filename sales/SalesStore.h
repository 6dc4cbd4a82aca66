#pragma once
// Every statement of the sales subsystem: what the sales session reads and writes (the lists,
// the item lookups, the stock, storing and retiring a document), the drawer's sum, the
// document search and a stored document read back for a change. Windows and the session call
// these; they hold no SQL of their own.
#include "common/ListEntry.h"
#include "database/DocumentWriter.h"
#include "sales/SalesGrid.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiostra {
class Database;
}

namespace kiostra::sales {

// ---- The lists and the document head ------------------------------------------------------

// Live document types and live customers by name, names trimmed of blanks and tabs.
std::vector<ListEntry> LiveDocumentTypes(Database& db);
std::vector<ListEntry> LiveCustomers(Database& db);

struct DocumentTypeRow {
    std::string series;
    bool bringsBack = false; // Eisagei_sthn_apouhkh: the type takes goods back into stock
};
std::optional<DocumentTypeRow> ReadDocumentType(Database& db, int64_t id);
// The type's last number (Parastatika.Ariumos); 0 when it has none.
int64_t LastNumberOfType(Database& db, int64_t typeId);
// Whether a live document of the type is dated `day`; with `number`, one that carries it.
bool TypeStoredOn(Database& db, int64_t typeId, const QDate& day);
bool DocumentNumberTaken(Database& db, int64_t typeId, int64_t number, const QDate& day);

// Code, profession, address, city, post code, tax number and tax office of a customer.
using CustomerDetails = std::array<std::string, 7>;
std::optional<CustomerDetails> ReadCustomerDetails(Database& db, int64_t id);
bool CustomerExists(Database& db, int64_t id);

// ---- Items and stock ----------------------------------------------------------------------

// The item row a lookup settled on.
struct ItemRow {
    int64_t aa = 0;
    std::string code, description, issueText;
    int vatCode = 0;
    double price = 0;
    int64_t department = 0;
    bool returned = false, press = false;
};

// The first row of `code` that can be sold: a press row or the catalogue row (dated 1/1/1800).
// `anyRow` tells whether the code has rows at all.
struct CodeLookup {
    std::optional<ItemRow> item;
    bool anyRow = false;
};
CodeLookup FindSaleItem(Database& db, const std::string& code);

struct BarcodeHit {
    int64_t aa = 0;
    std::string code;
};
std::optional<BarcodeHit> FindItemByBarcode(Database& db, const std::string& barcode);

// The code of the item with this title and issue, both compared trimmed.
std::optional<std::string> FindCodeByTitleAndIssue(Database& db, const std::string& title, const std::string& issue);

// Pieces in stock of `code`; nullopt when the code has no stock row.
std::optional<long> StockOnHand(Database& db, const std::string& code);

// The retail price of one piece in the item's catalogue row.
void SetCatalogueRetailPrice(Database& db, const std::string& code, double price);

// ---- Storing and retiring a document --------------------------------------------------------
// Each runs inside the caller's Transaction: a document is stored, or changed, whole or not at all.

// Retires the live document `id` with the next deletion mark, gives its lines' pieces back to
// stock (takes them, for a type that brought goods back) and retires its lines. False, with
// nothing written, when the document is no longer live (another till changed it meanwhile).
bool RetireDocument(Database& db, int64_t id);

// Adds `pieces` (negative: takes them) to the stock of `code` in one statement, so that two
// tills never lose each other's change. False when the code has no stock row.
bool MoveStock(Database& db, const std::string& code, int64_t pieces);

// The type's last number: `restart` sets it, else it only moves forward.
void SetLastNumber(Database& db, int64_t typeId, int64_t number, bool restart);

// ---- The drawer, the document search and the change ----------------------------------------

struct DrawerTill {
    double sales = 0;   // live sale documents of the day paid in cash
    double returns = 0; // live customer returns of the day paid back in cash
    double till() const { return sales - returns; }
};

// The cash the drawer should hold on `day`. Documents paid by card, documents of types outside
// the till (DenMetexeiStoTameio) and retired documents do not count; a return counts by the
// payment mode stored when it was issued. Throws DbError when the store cannot be read: a
// failure is never a till of 0.
DrawerTill ComputeDrawerTill(Database& db, const QDate& day);

// A stored document as the change copies it into the sales window: head fields as the boxes
// show them, the live lines as grid cells.
struct LoadedLine {
    std::array<std::string, kColumns> cells;
};

struct LoadedDocument {
    int64_t type = 0, customer = 0;
    std::string series, number, date, time, name, drachma, dispatch, destination, purpose;
    double rate = 0;
    int payment = 0; // Ejoflhsh: 0 cash, 2 card
    std::vector<LoadedLine> lines;
};

// Reads the live document `aa` whole; throws DbError when it is gone or retired, or has no
// valid date.
LoadedDocument ReadLiveDocument(Database& db, int64_t aa);

struct DocumentListEntry {
    std::string line; // the fixed-width list line
    int64_t aa = 0;   // Timologio.AA
};

// Live documents of every type dated from..to (both included), of one customer when given,
// by name, number, date.
std::vector<DocumentListEntry> SearchIssuedDocuments(Database& db, const QDate& from, const QDate& to,
                                                     std::optional<int64_t> customer);

// The list line: name (15, padded), "DD-MM-YY", series (6, right), number (6, right), total
// "###,###,##0.00" (11, right); wider values whole.
std::string DocumentListLine(const std::string& name, const QDate& date, const std::string& series, int64_t number,
                             double total);

} // namespace kiostra::sales
