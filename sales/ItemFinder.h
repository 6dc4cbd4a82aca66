#pragma once
// The two item finders of the sales grid without their widgets: the prefix searches of the
// items in stock, the search delay, and what a choice writes into the grid line.
#include "platform/Database.h"
#include "sales/SalesGrid.h"
#include "sales/SalesSession.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiostra::sales {

// One entry of a finder's result list.
struct FinderEntry {
    std::string text;        // what the list shows
    std::string code;        // code finder: Eidos.Kvdikos
    bool press = false;      // description finder: EinaiTyposOrZentara
    std::string description; // description finder: Perigrafh
};

// The code finder's three search boxes (code or barcode, description, issue).
struct CodeSearch {
    std::string code, description, issue;
};

// Items in stock, not returned, live, whose code or barcode / description / issue begin with
// the trimmed texts given (empty texts do not restrict). Typed text is data: %, _ and \ are
// literal. Each display text and code once, in display-text order.
std::vector<FinderEntry> SearchItemsByCode(Database& db, const CodeSearch& search);
// A finder's search as a statement and its parameters, for a list that reads it a page at a
// time; the read functions make the entry of the statement's current row.
struct FinderQuery {
    std::string sql;
    Params params;
    bool operator==(const FinderQuery&) const = default;
};
FinderQuery CodeSearchQuery(const CodeSearch& search);
FinderEntry ReadCodeEntry(const Statement& st);
FinderQuery DescriptionSearchQuery(const std::string& text, bool zeroStock);
FinderEntry ReadDescriptionEntry(const Statement& st);

// Descriptions of items not returned and live, with stock above 0 (or at least 0 with
// `zeroStock`), beginning with the trimmed text; each description once for goods and once
// for press, in description order.
std::vector<FinderEntry> SearchItemsByDescription(Database& db, const std::string& text, bool zeroStock);
// The code of the first Eidos row (description index order) of a description; nullopt when
// none has it.
std::optional<std::string> CodeOfDescription(Database& db, const std::string& description);

// What a finder writes into the current line of the grid.
struct FinderChoice {
    FinderKind kind = FinderKind::ByCode;
    int row = 0;
    std::optional<std::string> code;        // column 1
    std::optional<std::string> description; // column 2
};
// The sales window's entry point for a choice.
using ItemChosen = std::function<void(const FinderChoice&)>;

// The choice of an entry: the code finder gives the code; the description finder the
// description padded to 25 characters and, for other goods, the code of that description.
FinderChoice ChoiceOf(Database& db, FinderKind kind, int row, const FinderEntry& entry);
// The plain write of a choice into the grid (the default entry point).
void ApplyFinderChoice(SalesGrid& grid, const FinderChoice& choice);

// The search texts a finder is seeded with; seeding empties the cell the finder will fill.
struct FinderSeed {
    std::string code, description, issue;
    // The code finder opens for a code the grid did not find (a title with an issue not found
    // leaves no code): the cashier hears that the code typed or scanned is not on the receipt.
    bool codeNotFound = false;
};
FinderSeed TakeFinderSeed(SalesGrid& grid, FinderKind kind, int row);

// The search delay: a change arms a countdown of two ticks on a timer of 100 ms; the tick that
// brings it to 0 stops the timer and searches the box changed last. The timer itself is the
// window's; this holds the state and says what to do.
class SearchDelay {
public:
    static constexpr int kTickMs = 100;
    static constexpr int kDesignedTickMs = 10; // the period at load, before the first change
    int countdown = 0;
    int pendingBox = 0;
    bool running = true; // the timer runs when the finder loads
    int intervalMs = kDesignedTickMs;

    // A changed box: true when the timer must be (re)started with intervalMs.
    bool changed(int box);
    // Arms a countdown without a change (focus on the description finder's box).
    void arm(int ticks);
    // One tick: the box to search when the countdown ran out (the timer is then stopped).
    std::optional<int> tick();
};

} // namespace kiostra::sales
