#pragma once
// The statements of the stock, press-note, document and supplier reports and of their two
// criteria windows. Values always travel as bound parameters: chosen ids and item codes as
// repeated placeholders, dates as the store's canonical text (a range covers whole days).
#include "platform/Database.h"

#include <QDate>

#include <cstdint>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiostra::reportdata {

using Row = std::vector<Value>;
// Called once per result row, in the statement's order.
using RowSink = std::function<void(const Statement&)>;

// --- Criteria lists ------------------------------------------------------------------------

struct ListEntry {
    std::string text;
    int64_t id = 0;
};
std::vector<ListEntry> DocumentTypes(Database& db); // live Parastatika by description
std::vector<ListEntry> Customers(Database& db);     // live Pelatologio by name
std::vector<ListEntry> Publishers(Database& db);    // live Ekdotes by description
std::vector<ListEntry> Suppliers(Database& db);     // live Promhueytes by name

struct SearchedItem {
    std::string code, description, issue;
    int64_t stock = 0;
};
struct ItemSearch {
    std::string codeOrBarcode; // prefix of the code or the barcode ("" = any)
    std::string description;   // prefix of the description ("" = any)
    bool onlyPress = true;     // press issues; else catalogue rows of other goods
    bool returned = false;     // rows marked returned
};
// Distinct item rows with their stock row; description and issue cut to 15 characters.
std::vector<SearchedItem> SearchItems(Database& db, const ItemSearch& search);

struct SupplierEntry {
    std::string name;
    int64_t id = 0;
    std::optional<QDate> zeroingDate; // TeleytaiaHmearaSymfvnias
};
// Every live supplier in the file's own order (the supplier window's query asks for none).
std::vector<SupplierEntry> SupplierAccounts(Database& db);

// --- Stock reports ---------------------------------------------------------------------------

// Columns: 0 Kvdikos, 1 Perigrafh, 2 synolo_posothtas, 3 Ajia_ana_temaxio, 4 Ajia_deltioy,
// 5 posothta, 6 fpa. Live goods catalogue rows with stock above 0, by VAT code and description.
void StockOfGoods(Database& db, const std::vector<std::string>& codes, const RowSink& sink);
// Columns: 0 Kvdikos, 1 Perigrafh, 2 Kvdikos_ekdoshs, 3 Perigrafh_teyxoys, 4 synolo_posothtas.
void StockOfPress(Database& db, const std::vector<std::string>& codes, const RowSink& sink);
// The saved query of the items under their minimum; columns 0 Perigrafh, 1 Perigrafh_teyxoys,
// 2 Kvdikos_ekdoshs, 3 synolo_posothtas, 4 Elaxisth_posothta.
void ShortItems(Database& db, const RowSink& sink);
// Columns: 0 HmeromhniaEpistrofhs, 1 Perigrafh, 2 Kvdikos_ekdoshs, 3 Perigrafh_teyxoys,
// 4 stock, 5 timh_pvlhshs, 6 PosothtaEpistrofhs, 7 difference, 8 value of the difference.
void Wastage(Database& db, const QDate& from, const QDate& to, const RowSink& sink);

// --- Press notes -----------------------------------------------------------------------------

// Live notes of the kind (0 receipt, 1 return) in the range, of the chosen publishers.
int64_t CountNotes(Database& db, int kind, const QDate& from, const QDate& to, const std::vector<int64_t>& publishers);
// The lines of those notes whose item is live, note by note (publisher, date, note).
// Columns: 0 note AA, 1 Ekdoths, 2 Hmeromhnia, 3 Ariumos, 4 Perigrafh, 5 Kvdikos_ekdoshs,
// 6 Perigrafh_teyxoys, 7 timh_pvlhshs, 8 Pososthta_parastatikoy.
void NoteLines(Database& db, int kind, const QDate& from, const QDate& to, const std::vector<int64_t>& publishers,
               const RowSink& sink);
// Live lines of live notes of the kind naming live (chosen) items, any date, by date and
// description. Columns: 0 Ekdoths, 1 Hmeromhnia, 2 Ariumos, 3 Kvdikos, 4 Perigrafh.
void ItemNoteHistory(Database& db, int kind, const std::vector<std::string>& codes, const RowSink& sink);

// --- Sales documents -------------------------------------------------------------------------

struct DocumentFilter {
    QDate from, to;
    std::vector<int64_t> types;     // Parastatika aa; empty = all
    std::vector<int64_t> customers; // Pelatologio aa; empty = all
};
// Whether any live document of a live type matches.
bool AnyDocument(Database& db, const DocumentFilter& f);
// Every line of the matching documents, document by document (type description, name, date).
// Columns: 0 AA, 1 Epvnymia, 2 Hmeromhnia, 3 Shra, 4 Ariumos, 5 Synolikh_ajia, 6 type
// description, 7-11 net at 0/4/8/18/36 %, 12-16 VAT at those rates, 17 line Perigrafh,
// 18 Posothta, 19 Ajia_meta_thn_ekptvsh, 20 AjiaFPA, 21 fpa (the line's rate), 22 einaiDiagrameno.
void DocumentLines(Database& db, const DocumentFilter& f, const RowSink& sink);
// Per live document type with documents in the range (types of equal description as one), in
// the order of the descriptions: the net value and VAT of each rate, in the order 0, 4, 8, 18,
// 36, 4,5, 9, 19 % — the first five from the heads' pairs, the other three from the documents'
// live lines at them.
struct TypeVat {
    std::string description;
    std::array<double, 16> amounts{};
};
std::vector<TypeVat> VatByDocumentType(Database& db, const DocumentFilter& f);
// Lines of returns in the range: supplier returns (toSupplier) or customer returns.
// Columns: 0 Pelatologio.Epvnymia, 1 Hmeromhnia, 2 Kvdjios, 3 Perigrafh, 4 Posothta.
void ReturnLines(Database& db, bool toSupplier, const DocumentFilter& f, const RowSink& sink);

// --- Suppliers -------------------------------------------------------------------------------

// Live purchase rows of other goods in the range, by supplier, date and number.
// Columns: 0 epvnymia, 1 Hmeromhnia_Deltioy, 2 Nr_Deltio_Apostolhs, 3 Kvdikos, 4 Perigrafh,
// 5 posothta, 6 Yposynolo, 7 Promhueytes.AA.
void SupplierPurchases(Database& db, const QDate& from, const QDate& to, const std::vector<int64_t>& suppliers,
                       const RowSink& sink);
struct DocumentTotals {
    double value = 0, vat = 0, pieces = 0;
};
// The live totals row of a supplier document, if it has one.
std::optional<DocumentTotals> PurchaseDocumentTotals(Database& db, const QDate& date, int64_t number, int64_t supplier);
// Live catalogue rows naming live suppliers: 0 epvnymia, 1 Perigrafh; by supplier and item.
void SupplierItems(Database& db, const std::vector<int64_t>& suppliers, const RowSink& sink);
// Distinct code, description, supplier (and barcode) of live rows of live suppliers, for the
// chosen codes (matched as code or barcode). Columns: 0 Kvdikos, 1 Perigrafh, 2 epvnymia.
void ItemSuppliers(Database& db, const std::vector<std::string>& codes, const RowSink& sink);

// Live movements of a supplier in the range by date: 0 hmeromhnia, 1 Sxolia, 2 xrevsh, 3 pistvsh.
void SupplierMovements(Database& db, int64_t supplier, const QDate& from, const QDate& to, const RowSink& sink);
struct AccountSums {
    std::optional<double> debit, credit; // empty when no movement counts
};
AccountSums SupplierSums(Database& db, int64_t supplier, const QDate& from, const QDate& to);
// Per live supplier in the file's order: the sums of its live movements since its zeroing
// date (all of them when it has none).
struct SupplierBalance {
    SupplierEntry supplier;
    AccountSums sums;
};
void SupplierBalances(Database& db, const std::function<void(const SupplierBalance&)>& sink);

// --- Helpers ---------------------------------------------------------------------------------

// "?,?,?" for n values.
std::string Placeholders(size_t n);
// The date of a stored date text (nullopt when empty or unreadable).
std::optional<QDate> StoredDate(const Value& v);

} // namespace kiostra::reportdata
