#pragma once
// The statements of the returns of press: return notes with their supplier movement, return
// lines and the press items they mark, the rows of the printed note. Every action that writes
// more than one row runs in one transaction on the store connection given.
#include "platform/Database.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiostra::press {

struct Publisher {
    int64_t aa = 0;
    std::string description;
};

struct ReturnNoteId {
    int64_t note = 0;     // Parastatiko_paralabhs.AA
    int64_t movement = 0; // its kinhshs_promhueytvn.AA
};

// A press item as the returns window reads it.
struct ReturnItem {
    int64_t aa = 0;
    bool live = true;
    std::string code, title, issueCode, issueDescription, issueNumber;
    double price = 0;
    double commission = 0;
    int64_t received = 0; // Eidos.posothta
    int32_t stamp = 0;
};

// One line of the current note, with its item and the item's stock (by item code).
struct ReturnLineRow {
    int64_t line = 0, note = 0, itemId = 0;
    int64_t returned = 0;           // PosothtaEpistrofhs (0 when empty)
    std::optional<ReturnItem> item; // nullopt when the item row is gone
    std::optional<int64_t> stock;   // nullopt when the item has no stock row
};

struct NewReturnLine {
    int64_t note = 0;
    int64_t itemId = 0;
    int32_t stock = 0;    // stock at the return
    int32_t quantity = 0; // copies returned
    QDate date;           // the note's date
};

// What a quantity change works with: the line, the note's movement and the texts the
// window's price and quantity boxes held at the pick and hold now.
struct QuantityChange {
    int64_t line = 0;
    int64_t movement = 0;
    int32_t newQuantity = 0;
    float pickedQuantity = 0, pickedPrice = 0;
    float newQuantityValue = 0, newPrice = 0;
};

// One row of the printed note.
struct ReturnPrintRow {
    std::string title, issueCode, issueDescription;
    QDate noteDate;
    float price = 0;
    int32_t received = 0;   // copies of the item's delivery line (0 without one)
    int16_t difference = 0; // its receipt difference
    int32_t stock = 0;      // stock now (0 without a stock row)
    int32_t returned = 0;
    float commission = 0; // percent
};

inline constexpr const char* kNotReturnedDate = "1980-01-01 00:00:00";

// The text of a note's supplier movement: "Επιστροφή  εντύπων τη: DD/MM/YYYY με αριθμό δελτίου N".
std::string ReturnMovementText(const QDate& date, const std::string& numberText);

// The movement's debit after a quantity change: three steps, each rounded half to even.
int64_t AdjustedDebit(double currentDebit, const QuantityChange& change);

class ReturnsStore {
public:
    explicit ReturnsStore(Database& db) : db_(db) {}
    Database& database() { return db_; }

    // Live publishers by description.
    std::vector<Publisher> livePublishers();

    // The live return note of that date, publisher and number.
    std::optional<ReturnNoteId> findNote(const QDate& date, int64_t publisher, int32_t number);
    // Creates the note and its supplier movement together.
    ReturnNoteId createNote(const QDate& date, int64_t publisher, const std::string& publisherText, int32_t number,
                            const std::string& numberText);

    // The live lines of a note, in the order they were entered.
    std::vector<ReturnLineRow> noteLines(int64_t note);

    // The first Eidos row (live or not) with that issue code, compared as stored.
    std::optional<ReturnItem> itemByIssueCode(const std::string& issueCode);
    std::optional<ReturnItem> itemById(int64_t aa);
    std::optional<ReturnItem> itemByCode(const std::string& code);
    // synolo_posothtas of the item code's stock row.
    std::optional<int64_t> stockOf(const std::string& code);

    // Marks the item returned and stores the line; returns the line's AA.
    int64_t addLine(const NewReturnLine& line);
    // The line's item id and the item's stamp (for the same-day rule); nullopt when the line
    // is no longer live.
    struct PickedLine {
        int64_t itemId = 0;
        std::optional<int32_t> itemStamp; // nullopt when the item row is gone
    };
    std::optional<PickedLine> pickedLine(int64_t line);
    // The new quantity on the line and the adjusted debit of the movement, together. False,
    // with nothing written, when the line is no longer live or no longer returns the copies
    // picked (another window changed or deleted it meanwhile).
    [[nodiscard]] bool changeQuantity(const QuantityChange& change);
    // Soft-deletes the line; the item loses its returned mark when no other live return line
    // names it. False, with nothing written, as for a change, when the line is no longer live
    // or no longer returns `pickedReturned` copies.
    [[nodiscard]] bool deleteLine(int64_t line, int64_t pickedReturned);

    // The rows of the printed note: the live lines of the note, stock joined by item code.
    std::vector<ReturnPrintRow> printRows(int64_t note);

private:
    // Whether the line is live and still returns `pickedReturned` copies; DbError when it is gone.
    bool stillAsPicked(int64_t line, int64_t pickedReturned);
    Database& db_;
};

// Runs `step` again on errors 70 and 75 (another program holding the store file), a few
// times with a short pause; the last failure reaches the caller.
void RetryOnFileConflict(const std::function<void()>& step);

} // namespace kiostra::press
