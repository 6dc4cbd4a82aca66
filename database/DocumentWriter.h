#pragma once
// The one writer of document heads (Timologio) and their lines (Eidh_timologioy): the sales
// session, the change of an issued document and the stock rebuild's corrective sales all store
// through it, so a change to how a document is stored is made once.
// Each runs inside the caller's Transaction: a document is stored whole or not at all.
#include <QDate>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kiostra {

class Database;

struct DocumentHead {
    int64_t id = 0;
    int32_t stamp = 0;
    int64_t type = 0;
    std::string series;
    int64_t number = 0;
    QDate date;
    QTime time;
    int64_t customer = 0;
    std::array<std::array<double, 2>, 5> vatRows{}; // value and VAT of each VAT row
    double total = 0;
    std::string name;
    bool bringsBack = false;
    std::string dispatch, destination, purpose;
    double drachma = 0, rate = 0;
    std::string user;
    int payment = 0;
};
void InsertDocumentHead(Database& db, const DocumentHead& head);

struct DocumentLine {
    int64_t itemId = 0;
    std::string code, description, issue, unit;
    int64_t quantity = 0;
    std::optional<double> vat = 0.0; // the rate; unknown (stored empty) on a correction of an odd VAT code
    double netPrice = 0, gross = 0, discountPercent = 0, discount = 0, net = 0, vatValue = 0;
    std::optional<int64_t> department = 0; // empty when the item row has none
    double total = 0;
};
// Draws the line's number from its counter and stores the line of document `documentId`.
void InsertDocumentLine(Database& db, int64_t documentId, int32_t stamp, const DocumentLine& line);

} // namespace kiostra
