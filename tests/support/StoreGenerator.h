#pragma once
// Store databases for tests and benchmarks: the layout of any older schema version, and a
// seeded, deterministic generator of realistic contents.
//
// The table definitions are passed in (StoreTables() / StoreViews() of database/StoreSchema.h),
// so this support library does not link the database library itself.
#include "database/StoreSchema.h"

#include <cstdint>
#include <vector>

namespace kiostra::test {

// Creates in an empty database the tables, indexes and saved queries a store had at schema
// `version` (1 to 9), derived from the current layout by undoing the later upgrade steps,
// with the `aa_auto` row (every counter 0) and a `taytothta` row holding that version.
void CreateStoreAtVersion(Database& db, const std::vector<TableDef>& currentTables, const std::vector<ViewDef>& views,
                          int version);

struct StoreSizes {
    int items = 50000;      // catalogue rows, each with its stock row
    int documents = 150000; // Timologio headers over the period
    int lines = 500000;     // Eidh_timologioy rows
    int purchases = 20000;  // Eidos purchase rows of other goods
    int years = 1;          // the period the documents and purchases spread over
    int customers = 300;
    int suppliers = 60;
    int startYear = 2025;
};

// The realistic store of the benchmarks (one year), and its three-year variant.
StoreSizes DesignSizes();
StoreSizes ThreeYearSizes();

struct GeneratedStore {
    int64_t items = 0, stockRows = 0, documents = 0, lines = 0, purchases = 0;
};

// Fills a store created by CreateStoreSchema or CreateStoreAtVersion. Only the columns the
// file has are written, so an old layout is filled as well as the current one. The same seed
// and sizes give the same rows. Counters in `aa_auto` end at the highest id given out.
GeneratedStore GenerateStore(Database& db, const StoreSizes& sizes, uint32_t seed);

} // namespace kiostra::test
