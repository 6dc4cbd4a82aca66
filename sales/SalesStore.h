#pragma once
// The sales subsystem's statements that the windows need (the drawer's sum, the document
// search, a stored document read back for a change), so that no window holds SQL.
#include "sales/SalesGrid.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiostra {
class Database;
}

namespace kiostra::sales {

struct DrawerTill {
    double sales = 0;     // live sale documents of the day
    double returns = 0;   // live customer returns of the day
    double till() const { return sales - returns; }
};

// The till of `day`. Documents of types outside the till (DenMetexeiStoTameio) and retired
// documents do not count; the payment mode does not matter. Throws DbError when the store
// cannot be read: a failure is never a till of 0.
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
    std::vector<LoadedLine> lines;
};

// Reads the live document `aa` whole; throws DbError when it is gone or retired, or has no
// valid date.
LoadedDocument ReadLiveDocument(Database& db, int64_t aa);

struct DocumentListEntry {
    std::string line;   // the fixed-width list line
    int64_t aa = 0;     // Timologio.AA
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
