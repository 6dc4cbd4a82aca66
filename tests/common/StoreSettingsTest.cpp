/*
 * Checks the settings of a store on their way in and out: what the readers answer, what a store
 * row or the details form turns into, and what then reaches the registry and the WindowContext.
 * The conversions storeRowToRegistry and storeSettingsWrites return lists of writes, so they are
 * compared as plain values; copyStoreRowToRegistry and WriteStoreSettings are checked through the
 * stored settings. sampleRow, sampleLists and filledForm supply a complete input, and most cases
 * change one part of it.
 */
#include "common/StoreSettings.h"

#include "platform/Database.h"
#include "platform/Recordset.h"
#include "common/SharedState.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>

using namespace kiostra;
using namespace kiostra::storesettings;

namespace {

// Gives each test a temporary installation and fresh shared state. The install member is built
// before SetUp and destroyed after TearDown, so both resets run while it exists.
class StoreSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }
    void TearDown() override { resetSharedState(); }
    // The odd default tells a value that was never written from one stored as an empty text.
    static std::string stoixeia(std::string_view name)
    {
        return settings::get(reg::Zentara, reg::Stoixeia, name, "<absent>");
    }
    static void setStoixeia(std::string_view name, std::string_view value)
    {
        settings::save(reg::Zentara, reg::Stoixeia, name, value);
    }
    test::TempInstall install;
};

// Nothing is stored here, so each answer is the reader's own default. The same setting can have
// several: a missing register document is empty for the sales menu, "-1" for the stock rebuild and
// "0" when the sales window issues. Merging these defaults would change what a caller sees.
TEST_F(StoreSettingsTest, EachReaderHasItsOwnDefault)
{
    const std::pair<std::function<std::string()>, std::string> cases[] = {
        {readStoreCode, "0000"},
        {readStoreName, "Αγνωστη"},
        {readPressDepartment, ""},
        {readLastReturnNote, "0"},
        {readDispatchPlace, "0"},
        {readDestination, "0"},
        {readPurpose, "0"},
        {readCommission, "10"},
        {[] { return readRegisterDocument(DocumentReader::StoreDetails); }, ""},
        {[] { return readRegisterDocument(DocumentReader::SalesMenu); }, ""},
        {[] { return readRegisterDocument(DocumentReader::StockRebuild); }, "-1"},
        {[] { return readRegisterDocument(DocumentReader::SalesWindowType); }, ""},
        {[] { return readRegisterDocument(DocumentReader::SalesWindowIssue); }, "0"},
        {[] { return readRetailCustomer(CustomerReader::SalesMenu); }, ""},
        {[] { return readRetailCustomer(CustomerReader::StockRebuild); }, "-1"},
        {[] { return readRetailCustomer(CustomerReader::SalesWindow); }, ""},
        {readEuroMode, ""},
        {readNodeNumber, "255"},
        {readSp300Delay, "10"},
        {readLastUseDate, "1/1/1980"},
        {readDefaultDispatchPlace, ""},
        {[] { return std::to_string(readRegisterPort()); }, "2"},
        {[] { return std::to_string(readRegisterModel(ModelReader::SalesWindow)); }, "0"},
        {[] { return std::to_string(readRegisterModel(ModelReader::ConnectionTest)); }, "1"},
        {[] { return std::to_string(readNextReturnNoteNumber()); }, "1"},
    };
    // The functions cannot be printed, so a failure names its case by position, counted from 0.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].first(), cases[i].second) << "reader #" << i;

    EXPECT_FALSE(readSalesWithoutStock());
    EXPECT_FALSE(readNoRegister());
    EXPECT_FALSE(readCentralStore());
    // One missing setting, two answers: false when the database is opened, true for the store
    // details.
    EXPECT_FALSE(readFourDecimals(DecimalsReader::DatabaseOpen));
    EXPECT_TRUE(readFourDecimals(DecimalsReader::StoreDetails));
    EXPECT_FALSE(readAutoPickSingleItem());
    EXPECT_FALSE(readListZeroStock());
    EXPECT_FALSE(readSkipZeroVatOnRegister());
    EXPECT_FALSE(settings::exists(reg::Zentara, reg::Stoixeia, reg::Kvdikos)) << "reading must not create";
}

// The settings hold truth in several spellings, so the parser takes numbers and words alike. In
// these cases a nonzero number is true, letter case and outer blanks do not matter, and empty or
// unknown text is false.
TEST(StoreSettingsTruth, EveryWriterFormIsRead)
{
    const std::pair<const char*, bool> cases[] = {
        {"-1", true}, {"0", false}, {"True", true}, {"False", false}, {"true", true}, {"FALSE", false},
        {"1", true},  {"2", true},  {" -1 ", true}, {"", false},      {"abc", false}, {"0,0", false},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(parseTruth(text), expected) << "'" << text << "'";
}

TEST_F(StoreSettingsTest, StoredValuesAreReadInTheirWritersForms)
{
    // The same truth from store selection ("True") and from the store details ("-1").
    setStoixeia(reg::NaGinetePolhsh, "True");
    EXPECT_TRUE(readSalesWithoutStock());
    setStoixeia(reg::NaGinetePolhsh, "-1");
    EXPECT_TRUE(readSalesWithoutStock());
    setStoixeia(reg::NaGinetePolhsh, "False");
    EXPECT_FALSE(readSalesWithoutStock());

    setStoixeia(reg::UyraTameiakhs, "1");
    EXPECT_EQ(readRegisterPort(), 1);
    setStoixeia(reg::UyraTameiakhs, "2");
    EXPECT_EQ(readRegisterPort(), 2);

    // "0000" from a blank box and "0" from store selection both propose note 1.
    for (const char* last : {"0000", "0"}) {
        setStoixeia(reg::DeltioEpistrofhs, last);
        EXPECT_EQ(readNextReturnNoteNumber(), 1) << last;
    }
    // The proposal is the last note plus one, so 41 gives 42 by the same rule that turns "0000"
    // into 1.
    setStoixeia(reg::DeltioEpistrofhs, "41");
    EXPECT_EQ(readNextReturnNoteNumber(), 42);

    // The four-decimal value's name starts with a blank; the name without it is another value.
    setStoixeia("MeTesseraDekadika", "-1");
    EXPECT_FALSE(readFourDecimals(DecimalsReader::DatabaseOpen));
    setStoixeia(reg::MeTesseraDekadika, "-1");
    EXPECT_TRUE(readFourDecimals(DecimalsReader::DatabaseOpen));
    // With nothing stored this reader answers true, so the false below can only come from the
    // stored "0".
    setStoixeia(reg::MeTesseraDekadika, "0");
    EXPECT_FALSE(readFourDecimals(DecimalsReader::StoreDetails));
}

// Compares the stored text itself, because the writers do not share one spelling: true is "True"
// for the central store, "-1" for four decimals and "1" for the register port.
TEST_F(StoreSettingsTest, ImmediateWritersUseTheirForms)
{
    writeRegisterPort(true);
    writeRegisterModel(3);
    writeRegisterModel(7); // not a model: nothing written
    WindowContext context;
    writeCentralStore(true);
    writeFourDecimals(context, true);
    writeNoRegister(false);
    writeAutoPickSingleItem(true);
    // The day comes first and is padded, giving 07/03/2026. Day and month differ here so that a
    // swapped order would show.
    writeLastUseDate(QDate(2026, 3, 7));
    // Sets the mode in two places, the registry and the context; both are checked below, since a
    // mismatch would let them disagree until the next load.
    writeEuroModeAtStart(context);
    EXPECT_EQ(stoixeia(reg::UyraTameiakhs), "1");
    EXPECT_EQ(stoixeia(reg::TyPosTameiakhsMhxanhs), "3");
    EXPECT_EQ(stoixeia(reg::EinaiToKentriko), "True");
    EXPECT_EQ(stoixeia(reg::MeTesseraDekadika), "-1");
    EXPECT_TRUE(context.fourDecimalPrices);
    EXPECT_EQ(stoixeia(reg::YparxeiTameiakh), "0");
    EXPECT_EQ(settings::get(reg::Kiostra, reg::AytomathEpiloghEidoys, reg::Epilogh_eidoys), "-1");
    EXPECT_EQ(stoixeia(reg::Hmeromhnia), "07/03/2026");
    EXPECT_EQ(stoixeia(reg::LeitoyrgiaSeEuro), "2");
    EXPECT_EQ(context.euroMode, 2);

    deleteStoreSettings();
    EXPECT_EQ(readStoreCode(), "0000");
    EXPECT_EQ(settings::get(reg::Kiostra, reg::AytomathEpiloghEidoys, reg::Epilogh_eidoys), "-1") << "Kiostra stays";
}

// A taytothta row as store selection reads it.
std::vector<Value> sampleRow()
{
    // The index is the field's ordinal in the row. Forty entries make 39 the last one, and
    // ordinals not assigned below stay unset.
    std::vector<Value> row(40);
    row[4] = "0007";
    row[5] = "Κιόσκι Πλατείας";
    // Blanks only: the copy is expected to write an empty text for this field.
    row[6] = "  ";
    row[7] = "HP LaserJet";
    row[8] = 0;
    row[9] = "Αθήνα";
    row[10] = "";
    row[11] = "Πώληση";
    row[12] = 10;
    row[13] = 0;
    row[14] = 46;
    row[15] = 12.5;
    // A position in the departments list, counted from 0, and not an id: 2 picks the third entry,
    // 12.
    row[18] = 2;
    // No document type is chosen, and the copy passes this on as "-1".
    row[19] = -1;
    row[21] = 5; // past the end of the customers
    row[23] = true;
    row[24] = false;
    row[28] = true;
    // Fields 38 and 39 are filled although the expected writes take nothing from them.
    row[38] = 2;
    row[39] = 9;
    return row;
}

std::vector<int64_t> sampleLists(MirrorList list)
{
    // Gives the ids in list order, so that a position in the row can be turned into an id. The
    // department ids are out of numeric order and differ from their positions, which exposes a
    // position written as an id.
    switch (list) {
    case MirrorList::Departments: return {7, 3, 12}; // A, B, C by description
    case MirrorList::DocumentTypes: return {101, 102};
    case MirrorList::Customers: return {1, 2};
    }
    return {};
}

TEST_F(StoreSettingsTest, StoreSelectionCopiesTheRowInRegistryForms)
{
    // Follows one full row through the copy. Position 2 becomes department 12, position 5 among
    // two customers becomes "-1", 12.5 is written with a decimal comma, and false in field 24
    // becomes port "2".
    const StoreSelectionCopy copy = storeRowToRegistry(sampleRow(), sampleLists);
    const std::vector<SettingWrite> expected = {
        {reg::Kvdikos, "0007"},       {reg::Epvnymia, "Κιόσκι Πλατείας"},
        {reg::EktypvthsAkidos, ""},   {reg::EktypvthsINKORlaser, "HP LaserJet"},
        {reg::DeltioEpistrofhs, "0"}, {reg::ToposApostolhs, "Αθήνα"},
        {reg::ToposProorismoy, ""},   {reg::SkoposDiakhnhshs, "Πώληση"},
        {reg::ArxikhProouhsh, "10"},  {reg::TelikhProouhsh, "0"},
        {reg::MhkosXartioy, "46"},    {reg::Promhueia, "12,5"},
        {reg::kathgoria, "12"},       {reg::ParastatikoTameiakhs, "-1"},
        {reg::PelathsLianikhs, "-1"}, {reg::NaGinetePolhsh, "True"},
        {reg::UyraTameiakhs, "2"},    {reg::LeitoyrgiaSeEuro, "2"},
    };
    // Comparing whole vectors also fixes the order of the writes and rules out extra ones.
    EXPECT_EQ(copy.writes, expected);
    EXPECT_EQ(copy.storeCode, 7);
    EXPECT_EQ(copy.euroMode, 2);
    EXPECT_EQ(copy.storeDatabaseFile, "\\0007.mdb");
}

// The sample row makes 18 writes; a skipped step makes one fewer.
size_t expectedWriteCount(bool written)
{
    return written ? 18u : 17u;
}

// Each case replaces one field of the sample row and looks at the one setting that depends on it;
// the remaining fields keep the values already checked above.
TEST_F(StoreSettingsTest, StoreSelectionFieldForms)
{
    struct Case {
        int ordinal;
        Value value;
        std::string_view name;
        const char* written; // nullptr: the step is skipped
    };
    // Field 15 is written with a decimal comma and at least one decimal, so 7 gives "7,0", but
    // zero is a plain "0". Field 18 is a position, so 0 gives the first department, 7, while -1
    // stays "-1".
    const Case cases[] = {
        {5, "   ", reg::Epvnymia, "Αγνωστη"},
        {5, " Περίπτερο ", reg::Epvnymia, " Περίπτερο "}, // untrimmed when not blank
        {15, 10.0, reg::Promhueia, "10,0"},
        {15, 0.0, reg::Promhueia, "0"},
        {15, 7, reg::Promhueia, "7,0"},
        {8, 35, reg::DeltioEpistrofhs, "35"},
        {18, -1, reg::kathgoria, "-1"},
        {18, 0, reg::kathgoria, "7"},
        {23, false, reg::NaGinetePolhsh, "False"},
        {24, true, reg::UyraTameiakhs, "1"},
        {24, nullptr, reg::UyraTameiakhs, "2"}, // Null reads as false here
        {28, nullptr, reg::LeitoyrgiaSeEuro, "0"},
        {28, false, reg::LeitoyrgiaSeEuro, "0"},
        {5, nullptr, reg::Epvnymia, nullptr}, // Null skips the step
        {15, nullptr, reg::Promhueia, nullptr},
        {18, nullptr, reg::kathgoria, nullptr},
        {23, nullptr, reg::NaGinetePolhsh, nullptr},
        {12, "abc", reg::ArxikhProouhsh, nullptr}, // not a number: skipped
    };
    for (const auto& c : cases) {
        auto row = sampleRow();
        row[size_t(c.ordinal)] = c.value;
        const auto copy = storeRowToRegistry(row, sampleLists);
        // Stays null when no write has the name, which is just what a skipped step must show.
        const SettingWrite* found = nullptr;
        for (const auto& w : copy.writes)
            if (w.name == c.name)
                found = &w;
        if (c.written) {
            // An ASSERT ends the test here, so the next line does not dereference a null pointer.
            ASSERT_NE(found, nullptr) << c.name << " from field " << c.ordinal;
            EXPECT_EQ(found->value, c.written) << c.name << " from field " << c.ordinal;
        } else {
            EXPECT_EQ(found, nullptr) << c.name << " written from field " << c.ordinal;
        }
        // The total shows that a skipped step costs one write and leaves the others in place: 17
        // instead of 18.
        EXPECT_EQ(copy.writes.size(), expectedWriteCount(c.written != nullptr)) << c.name;
    }
}

TEST_F(StoreSettingsTest, StoreSelectionStepsFailAlone)
{
    // A list that cannot be read skips only its own value.
    auto failingCustomers = [](MirrorList list) -> std::vector<int64_t> {
        if (list == MirrorList::Customers)
            throw std::runtime_error("no table");
        return sampleLists(list);
    };
    // An unreadable list differs from a position past its end: the latter writes "-1", while here
    // the customer gets no write and the earlier setting would stay.
    auto copy = storeRowToRegistry(sampleRow(), failingCustomers);
    EXPECT_EQ(copy.writes.size(), 17u);
    for (const auto& w : copy.writes)
        EXPECT_NE(w.name, reg::PelathsLianikhs);

    // A code that is not four digits never becomes a file name.
    for (const char* code : {"7", "../../etc/x", "12345", "00a1"}) {
        // Each text breaks the rule in its own way: too short, a path, too long, and the right
        // length with a letter in it.
        auto row = sampleRow();
        row[4] = code;
        copy = storeRowToRegistry(row, sampleLists);
        EXPECT_FALSE(copy.storeDatabaseFile) << code;
    }

    // A short row: only what it holds is copied.
    std::vector<Value> shortRow(6);
    shortRow[4] = "0001";
    shortRow[5] = "Α";
    copy = storeRowToRegistry(shortRow, sampleLists);
    // Six entries end at ordinal 5, so just the code and the name are written. Steps that need a
    // later field are skipped and do not read past the end.
    EXPECT_EQ(copy.writes.size(), 2u);
    EXPECT_EQ(copy.storeDatabaseFile, "\\0001.mdb");
}

TEST_F(StoreSettingsTest, StoreSelectionAppliesRegistryAndSharedState)
{
    // The first two values have no counterpart in the copied row and must survive it. The customer
    // 99 must not: the row's position is past the list, so "-1" replaces it.
    setStoixeia(reg::TyPosTameiakhsMhxanhs, "3");
    setStoixeia(reg::SP300_Delay, "25");
    setStoixeia(reg::PelathsLianikhs, "99");
    auto row = sampleRow();
    // False must lower the euro mode from the context's earlier 2 to 0, so a copy that only ever
    // switched it on would fail.
    row[28] = false;
    WindowContext context;
    context.euroMode = 2; // as the main window's load left it
    copyStoreRowToRegistry(row, sampleLists, context);
    EXPECT_EQ(stoixeia(reg::Kvdikos), "0007");
    EXPECT_EQ(stoixeia(reg::kathgoria), "12");
    EXPECT_EQ(stoixeia(reg::PelathsLianikhs), "-1");
    EXPECT_EQ(stoixeia(reg::LeitoyrgiaSeEuro), "0");
    EXPECT_EQ(stoixeia(reg::TyPosTameiakhsMhxanhs), "3") << "the installation keeps its register";
    EXPECT_EQ(stoixeia(reg::SP300_Delay), "25");
    EXPECT_EQ(context.storeCode, 7);
    EXPECT_EQ(context.euroMode, 0);
    EXPECT_EQ(context.storeFile, "\\0007.mdb");
}

StoreDetailsForm filledForm()
{
    // Where a blank box has a default, the value here differs from it, for example a delay of 40
    // against 10 and a page length of 70 against 46. A default written in place of the box's
    // content therefore shows.
    StoreDetailsForm f;
    f.code = "0042";
    f.name = "ΠΕΡΙΠΤΕΡΟ";
    f.dotMatrixPrinter = "EPSON";
    f.laserPrinter = "HP";
    f.returnNote = "17";
    f.dispatchPlace = "ΠΑΤΡΑ";
    f.destination = "ΑΘΗΝΑ";
    f.purpose = "ΔΕΙΓΜΑ";
    f.initialFeed = "5";
    f.finalFeed = "2";
    f.pageLength = "70";
    f.commission = "12,5";
    f.node = "3";
    f.sp300Delay = "40";
    f.departmentId = 12;
    f.documentTypeId = 101;
    f.customerId = 2;
    f.salesWithoutStock = true;
    f.com1 = true;
    f.centralStore = true;
    f.fourDecimals = true;
    f.noRegister = true;
    f.registerModel = 2;
    return f;
}

TEST(StoreDetailsSave, FilledWindowWritesItsBoxes)
{
    // The second argument is the dispatch place to fall back on; it must not appear in the writes,
    // as both place boxes are filled. The sales tick is written as "-1" here, where store
    // selection writes "True" to the same setting.
    const auto save = storeSettingsWrites(filledForm(), "ΒΟΛΟΣ");
    const std::vector<SettingWrite> expected = {
        {reg::Kvdikos, "0042"},
        {reg::Epvnymia, "ΠΕΡΙΠΤΕΡΟ"},
        {reg::EktypvthsAkidos, "EPSON"},
        {reg::EktypvthsINKORlaser, "HP"},
        {reg::kathgoria, "12"},
        {reg::DeltioEpistrofhs, "17"},
        {reg::ToposApostolhs, "ΠΑΤΡΑ"},
        {reg::ToposProorismoy, "ΑΘΗΝΑ"},
        {reg::SkoposDiakhnhshs, "ΔΕΙΓΜΑ"},
        {reg::ArxikhProouhsh, "5"},
        {reg::TelikhProouhsh, "2"},
        {reg::MhkosXartioy, "70"},
        {reg::Promhueia, "12,5"},
        {reg::ParastatikoTameiakhs, "101"},
        {reg::PelathsLianikhs, "2"},
        {reg::NaGinetePolhsh, "-1"},
        {reg::UyraTameiakhs, "1"},
        {reg::LeitoyrgiaSeEuro, "2"},
        {reg::EinaiToKentriko, "True"},
        {reg::MeTesseraDekadika, "-1"},
        {reg::TyPosTameiakhsMhxanhs, "2"},
        {reg::IDnodeNumber, "3"},
        {reg::YparxeiTameiakh, "-1"},
        {reg::SP300_Delay, "40"},
    };
    EXPECT_EQ(save.writes, expected);
    EXPECT_EQ(save.storeCode, 42);
    EXPECT_FALSE(save.disableSalesMenu);
    EXPECT_TRUE(save.fourDecimals);
}

TEST(StoreDetailsSave, BlankWindowWritesTheDefaults)
{
    // Boxes holding just blanks count as empty. The fallback place fills both the dispatch place
    // and the destination, and a register model left unset gives no write, so a stored one would
    // remain.
    StoreDetailsForm blank;
    blank.code = "   ";
    blank.name = " ";
    blank.sp300Delay = "  ";
    const auto save = storeSettingsWrites(blank, "ΒΟΛΟΣ");
    const std::vector<SettingWrite> expected = {
        {reg::Kvdikos, "0000"},
        {reg::Epvnymia, "Αγνωστη"},
        {reg::EktypvthsAkidos, ""},
        {reg::EktypvthsINKORlaser, ""},
        {reg::kathgoria, "-1"},
        {reg::DeltioEpistrofhs, "0000"},
        {reg::ToposApostolhs, "ΒΟΛΟΣ"},
        {reg::ToposProorismoy, "ΒΟΛΟΣ"},
        {reg::SkoposDiakhnhshs, "Πώληση"},
        {reg::ArxikhProouhsh, "10"},
        {reg::TelikhProouhsh, "0"},
        {reg::MhkosXartioy, "46"},
        {reg::Promhueia, "10"},
        {reg::ParastatikoTameiakhs, "-1"}, // without a document the customer and tick stay as they were
        {reg::UyraTameiakhs, "2"},
        {reg::LeitoyrgiaSeEuro, "2"},
        {reg::EinaiToKentriko, "False"},
        {reg::MeTesseraDekadika, "0"},
        {reg::IDnodeNumber, "1"},
        {reg::YparxeiTameiakh, "0"},
        {reg::SP300_Delay, "10"},
    };
    EXPECT_EQ(save.writes, expected);
    EXPECT_EQ(save.storeCode, 0);
    EXPECT_TRUE(save.disableSalesMenu);
    // The default delay is also returned for the box, so that it can match the "10" that was
    // written.
    EXPECT_EQ(save.sp300DelayBox, "10");
}

TEST(StoreDetailsSave, UnchosenListsDisableTheSalesMenu)
{
    // A single unchosen list is enough to disable the sales menu. The document decides the
    // customer's write as well: without a document, customer 2 is not written at all, while a
    // missing customer with a document is written as "-1".
    struct Case {
        std::optional<int64_t> department, document, customer;
        bool disabled;
        const char* customerWritten; // nullptr: not written
    };
    const Case cases[] = {
        {12, 101, 2, false, "2"},
        {std::nullopt, 101, 2, true, "2"},
        {12, 101, std::nullopt, true, "-1"},
        {12, std::nullopt, 2, true, nullptr},
    };
    for (const auto& c : cases) {
        auto form = filledForm();
        form.departmentId = c.department;
        form.documentTypeId = c.document;
        form.customerId = c.customer;
        const auto save = storeSettingsWrites(form, "ΒΟΛΟΣ");
        EXPECT_EQ(save.disableSalesMenu, c.disabled);
        const SettingWrite* customer = nullptr;
        for (const auto& w : save.writes)
            if (w.name == reg::PelathsLianikhs)
                customer = &w;
        if (c.customerWritten) {
            // Ends the test before the null pointer would be read below.
            ASSERT_NE(customer, nullptr);
            EXPECT_EQ(customer->value, c.customerWritten);
        } else {
            EXPECT_EQ(customer, nullptr);
        }
    }
}

TEST_F(StoreSettingsTest, SaveUsesTheInstallationDispatchPlaceAndSetsSharedState)
{
    // The dispatch place is cleared further down, so the save has to fetch this one. The
    // destination box stays filled and keeps its own text.
    settings::save(reg::Kiostra, reg::Installation, reg::DefaultDispatchPlace, "ΛΑΡΙΣΑ");
    // Stands for an earlier choice. The form names customer 2 but has no document, so 55 must
    // still be there after the save.
    setStoixeia(reg::PelathsLianikhs, "55");
    auto form = filledForm();
    form.dispatchPlace = "";
    form.documentTypeId.reset();
    form.fourDecimals = false;
    WindowContext context;
    context.fourDecimalPrices = true; // the store before the save
    WriteStoreSettings(form, context);
    EXPECT_EQ(stoixeia(reg::ToposApostolhs), "ΛΑΡΙΣΑ");
    EXPECT_EQ(stoixeia(reg::ToposProorismoy), "ΑΘΗΝΑ");
    EXPECT_EQ(stoixeia(reg::PelathsLianikhs), "55");
    EXPECT_EQ(context.storeCode, 42);
    // The save also sets the context's euro mode, matching the "2" it writes to the registry.
    EXPECT_EQ(context.euroMode, 2);
    EXPECT_FALSE(context.fourDecimalPrices);
}

TEST_F(StoreSettingsTest, CaptionsComeFromTheIniFileOrTheirDefault)
{
    // Read once before the file exists, so the later check also shows that this default is not
    // remembered.
    EXPECT_EQ(windowCaption(StoreDetailsCaption), "Στοιχεία καταστήματος"); // no file
    {
        // The inner block closes the stream, which puts the text on disk before the captions are
        // read. Binary mode keeps the line ends as given, and the text is stored in code page
        // 1253.
        std::ofstream ini(install.programDir() / "zentara.ini", std::ios::binary);
        ini << codepage::utf8To1253(
            "[StoixeiaKatasthmatos]\r\nCaption=   Ρυθμίσεις   \r\n[Login]\r\nCAPTION=Είσοδος\r\n");
    }
    // The blanks around the value are dropped.
    EXPECT_EQ(windowCaption(StoreDetailsCaption), "Ρυθμίσεις");
    // The key is found although it is in capitals here.
    EXPECT_EQ(windowCaption(LoginCaption), "Είσοδος");
    // The file exists but has no section for this window, so the default still applies.
    EXPECT_EQ(windowCaption(SuppliersCaption), "Προμηθευτές");
}

} // namespace
