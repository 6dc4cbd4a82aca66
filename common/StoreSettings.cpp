/*
 * Reads and writes the shop's registry settings, each reader bringing its own default and its own
 * tolerance for unreadable text. Two bulk paths set many values at once: one copies a store row,
 * the other saves the store details form. Each is split into a function that only works out the
 * list of writes (storeRowToRegistry, storeSettingsWrites) and a wrapper that puts them in the
 * registry and then brings WindowContext into line. The single writers that also take a context
 * change both places together.
 */
#include "common/StoreSettings.h"

#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Regional.h"
#include "platform/Settings.h"
#include "platform/Text.h"

#include <QString>

namespace kiostra::storesettings {
namespace {

std::string get(std::string_view name, std::string_view def)
{
    return settings::get(reg::Zentara, reg::Stoixeia, name, def);
}

void put(std::string_view name, std::string_view value)
{
    settings::save(reg::Zentara, reg::Stoixeia, name, value);
}

// Comparing through QString folds the case of Greek and other non-ASCII letters too, which a
// byte-wise comparison would miss.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

// A field that the row lacks reads as an error: the step that wanted it is skipped.
struct MissingField {};
const Value& at(const std::vector<Value>& row, int ordinal)
{
    if (ordinal < 0 || size_t(ordinal) >= row.size())
        throw MissingField{};
    return row[size_t(ordinal)];
}

// A field compared with 0, as the data engine compares: numbers as they are, text read as a
// Greek number (anything else is a type mismatch that skips the step).
double numericField(const Value& v)
{
    if (v.isText())
        return regional::cDbl(v.toText());
    return v.toDouble();
}

// Text and reals go through cLng, and a VbError from it ends the calling step; an integer is
// returned in its 64 bits without that conversion.
int64_t wholeField(const Value& v)
{
    if (v.isText())
        return regional::cLng(v.toText());
    if (v.isReal())
        return regional::cLng(v.toDouble());
    return v.toInt64();
}

// Only ASCII digits pass, and the length is counted in bytes: "0012" is accepted, while "12",
// "-012" and "12 " are not.
bool isFourDigits(std::string_view s)
{
    if (s.size() != 4)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

// The words match in any case, and after them any number counts: "-1" and "1" are both true, "0"
// is false. Text that is neither gives false without an error, so an unreadable setting counts as
// off.
bool parseTruth(std::string_view text)
{
    const std::string_view t = trimView(text);
    if (equalsNoCase(t, "True"))
        return true;
    if (equalsNoCase(t, "False"))
        return false;
    if (auto n = regional::parseNumber(t))
        return *n != 0;
    return false;
}

// ---- Readers ----------------------------------------------------------------------------

std::string readStoreCode()
{
    return get(reg::Kvdikos, "0000");
}
std::string readStoreName()
{
    return get(reg::Epvnymia, reg::UnknownStoreName);
}
std::string readPressDepartment()
{
    return get(reg::kathgoria, "");
}
std::string readLastReturnNote()
{
    return get(reg::DeltioEpistrofhs, "0");
}

// Only proposes a number: with "41" stored it returns 42, and it does so again until
// writeLastReturnNote stores something else. Text that is no number, or a number cLng rejects,
// starts the count at 1.
int32_t readNextReturnNoteNumber()
{
    // "0000" (a blank box) and "0" (a store selection of 0) both propose 1.
    const auto n = regional::parseNumber(readLastReturnNote());
    if (!n)
        return 1;
    try {
        return regional::cLng(*n) + 1;
    } catch (const regional::VbError&) {
        return 1;
    }
}

std::string readDispatchPlace()
{
    return get(reg::ToposApostolhs, "0");
}
std::string readDestination()
{
    return get(reg::ToposProorismoy, "0");
}
std::string readPurpose()
{
    return get(reg::SkoposDiakhnhshs, "0");
}
std::string readCommission()
{
    return get(reg::Promhueia, "10");
}

// All callers read the same value and differ only in the default they hand over: "-1" for the
// stock rebuild, "0" for issuing from the sales window, empty for the rest. Changing one default
// must not disturb the others.
std::string readRegisterDocument(DocumentReader reader)
{
    switch (reader) {
    case DocumentReader::StockRebuild: return get(reg::ParastatikoTameiakhs, "-1");
    case DocumentReader::SalesWindowIssue: return get(reg::ParastatikoTameiakhs, "0");
    case DocumentReader::StoreDetails:
    case DocumentReader::SalesMenu:
    case DocumentReader::SalesWindowType: break;
    }
    return get(reg::ParastatikoTameiakhs, "");
}

std::string readRetailCustomer(CustomerReader reader)
{
    return get(reg::PelathsLianikhs, reader == CustomerReader::StockRebuild ? "-1" : "");
}

bool readSalesWithoutStock()
{
    return parseTruth(get(reg::NaGinetePolhsh, ""));
}
// Only "1", with or without spaces around it, selects port 1; any other text counts as port 2.
int readRegisterPort()
{
    return trimView(get(reg::UyraTameiakhs, "2")) == "1" ? 1 : 2;
}
std::string readEuroMode()
{
    return get(reg::LeitoyrgiaSeEuro, "");
}

// Text that is no number, or one that cInt rejects, becomes 0. A number outside 1 to 3 is passed
// on as it stands, so a caller that needs a known model has to check the range: a stored "7"
// returns 7 here and nothing from readOwnRegisterModel.
int readRegisterModel(ModelReader reader)
{
    const std::string text = get(reg::TyPosTameiakhsMhxanhs, reader == ModelReader::ConnectionTest ? "1" : "0");
    const auto n = regional::parseNumber(text);
    if (!n)
        return 0;
    try {
        return regional::cInt(*n);
    } catch (const regional::VbError&) {
        return 0;
    }
}

std::string readNodeNumber()
{
    return get(reg::IDnodeNumber, "255");
}

std::optional<int> readOwnRegisterModel()
{
    // The sales window's default is 0, so a value that was never stored falls outside the range
    // below. The connection test's default of 1 would pass for a real choice.
    const int model = readRegisterModel(ModelReader::SalesWindow);
    if (model >= 1 && model <= 3)
        return model;
    return std::nullopt;
}

std::optional<bool> readOwnRegisterPortCom1()
{
    // The check has to come first, because readRegisterPort turns a missing value into 2 and the
    // caller could not tell that from a stored choice.
    if (!settings::exists(reg::Zentara, reg::Stoixeia, reg::UyraTameiakhs))
        return std::nullopt;
    return readRegisterPort() == 1;
}

std::optional<std::string> readOwnNodeNumber()
{
    // As with the port, existence is tested first: readNodeNumber would answer "255" for a value
    // nobody has stored.
    if (!settings::exists(reg::Zentara, reg::Stoixeia, reg::IDnodeNumber))
        return std::nullopt;
    return get(reg::IDnodeNumber, "");
}
// The stored truth is the "no register" flag itself and not its opposite, since writeNoRegister
// puts the flag unchanged. Inverting either side alone would swap the meaning of settings already
// saved.
bool readNoRegister()
{
    return parseTruth(get(reg::YparxeiTameiakh, "0"));
}
bool readCentralStore()
{
    return parseTruth(get(reg::EinaiToKentriko, "false"));
}

// With nothing stored, the store details start with four decimals on, while other readers take
// them as off.
bool readFourDecimals(DecimalsReader reader)
{
    return parseTruth(get(reg::MeTesseraDekadika, reader == DecimalsReader::StoreDetails ? "-1" : "0"));
}

std::string readSp300Delay()
{
    return get(reg::SP300_Delay, "10");
}
std::string readLastUseDate()
{
    return get(reg::Hmeromhnia, "1/1/1980");
}

// This value sits under the Timologhsh section, so it cannot go through get(), which is bound to
// Stoixeia.
bool readSkipZeroVatOnRegister()
{
    return parseTruth(settings::get(reg::Zentara, reg::Timologhsh, reg::EktypvshFPA0SthTameiakh, "0"));
}

std::string readBalancesWindowInstance()
{
    return settings::get(reg::Zentara, reg::Quelstra, reg::Instance, "");
}
std::string readUpdaterInstance()
{
    return settings::get(reg::Sorventi, reg::Programma, reg::Instance, "");
}

bool readAutoPickSingleItem()
{
    return parseTruth(settings::get(reg::Kiostra, reg::AytomathEpiloghEidoys, reg::Epilogh_eidoys, "0"));
}

bool readListZeroStock()
{
    return parseTruth(settings::get(reg::Kiostra, reg::Polhseis, reg::MhdenikesTimes, "0"));
}

std::string readDefaultDispatchPlace()
{
    return settings::get(reg::Kiostra, reg::Installation, reg::DefaultDispatchPlace, "");
}

// ---- Writers ----------------------------------------------------------------------------

void writeEuroModeAtStart(WindowContext& context)
{
    put(reg::LeitoyrgiaSeEuro, euroText(true));
    context.euroMode = 2;
}

void writeRegisterPort(bool com1)
{
    put(reg::UyraTameiakhs, portText(com1));
}

// A model outside 1 to 3 is ignored and the value stored earlier stays in force.
void writeRegisterModel(int model)
{
    if (model >= 1 && model <= 3)
        put(reg::TyPosTameiakhsMhxanhs, std::to_string(model));
}

void writeCentralStore(bool central)
{
    put(reg::EinaiToKentriko, truthWord(central));
}

// Registry and context change together, so code that reads the context sees the new setting
// without rereading the registry.
void writeFourDecimals(WindowContext& context, bool four)
{
    put(reg::MeTesseraDekadika, truthMinusOne(four));
    context.fourDecimalPrices = four;
}

void writeNoRegister(bool none)
{
    put(reg::YparxeiTameiakh, truthMinusOne(none));
}

void writeAutoPickSingleItem(bool autoPick)
{
    settings::save(reg::Kiostra, reg::AytomathEpiloghEidoys, reg::Epilogh_eidoys, truthMinusOne(autoPick));
}

// Stored as "1" or "0" where writeAutoPickSingleItem uses truthMinusOne; parseTruth takes any
// non-zero number as true, so both forms read back alike.
void writeListZeroStock(bool list)
{
    settings::save(reg::Kiostra, reg::Polhseis, reg::MhdenikesTimes, list ? "1" : "0");
}

void writeSkipZeroVatOnRegister(bool skip)
{
    settings::save(reg::Zentara, reg::Timologhsh, reg::EktypvshFPA0SthTameiakh, skip ? "1" : "0");
}

void writeLastReturnNote(std::string_view number)
{
    put(reg::DeltioEpistrofhs, number.empty() ? "0000" : number);
}
void writeLastUseDate(const QDate& day)
{
    put(reg::Hmeromhnia, regional::formatDate(day));
}
void writeMinuteStamp(int32_t stamp)
{
    put(reg::Kelvadi, std::to_string(stamp));
}
void writeFileCopyPermit(bool permit)
{
    put(reg::FileCopyPermit, permit ? "1" : "0");
}
// Removes everything saved under Zentara, not just the Stoixeia values: those of the Timologhsh
// and Quelstra sections go as well.
void deleteStoreSettings()
{
    settings::deleteApplication(reg::Zentara);
}

// ---- Store selection: taytothta → registry -----------------------------------------------

StoreSelectionCopy storeRowToRegistry(const std::vector<Value>& row, const ListIds& lists)
{
    StoreSelectionCopy out;
    // Each step on its own: a failing one (Null, missing field, not a number, a list that
    // cannot be read) leaves its target as it was.
    auto step = [](auto&& body) {
        try {
            body();
        } catch (const MissingField&) {
            // a Null or missing field: the target stays as it was
        } catch (...) {
            logCaught("store selection, copying a setting");
        }
    };
    // Null is treated like a missing field, which leaves the setting alone, where an empty text
    // would overwrite it.
    auto text = [&](int ordinal) {
        const Value& v = at(row, ordinal);
        if (v.isNull())
            throw MissingField{};
        return v.toText();
    };
    auto write = [&](std::string_view name, std::string value) { out.writes.push_back({name, std::move(value)}); };
    // Blank text and Null part ways here: blank text clears the setting to an empty string, Null
    // leaves the old value in place. Other text is copied untrimmed.
    auto blankToEmpty = [&](std::string_view name, int ordinal) {
        step([&] {
            std::string t = text(ordinal);
            write(name, isBlank(t) ? std::string() : t);
        });
    };
    // Any spelling of zero, such as "0000", is stored as plain "0", while other numbers keep their
    // own text, so "0041" retains its leading zeros. Text that is no number fails in numericField
    // and writes nothing.
    auto zeroToZero = [&](std::string_view name, int ordinal) {
        step([&] {
            const Value& v = at(row, ordinal);
            if (v.isNull())
                throw MissingField{};
            write(name, numericField(v) == 0 ? std::string("0") : v.toText());
        });
    };
    // The row holds a position in a list, the registry the id found there. With ids 12, 15 and 31,
    // position 1 writes "15", and positions 3 and -1 write "-1". The callback must therefore give
    // the ids in the same order the position was counted in. Without a callback the list is empty
    // and the result is "-1".
    auto positionToId = [&](std::string_view name, int ordinal, MirrorList list) {
        step([&] {
            const Value& v = at(row, ordinal);
            if (v.isNull())
                throw MissingField{};
            const int64_t position = wholeField(v);
            const std::vector<int64_t> ids = lists ? lists(list) : std::vector<int64_t>{};
            // -1, or a position past the end, is "nothing chosen".
            write(name,
                  position >= 0 && position < int64_t(ids.size()) ? std::to_string(ids[size_t(position)])
                                                                  : std::string("-1"));
        });
    };

    step([&] { write(reg::Kvdikos, text(field::ariummos_katasthmatos)); });
    step([&] {
        std::string name = text(field::Onomasia_katasthmatos);
        write(reg::Epvnymia, isBlank(name) ? std::string(reg::UnknownStoreName) : name);
    });
    blankToEmpty(reg::EktypvthsAkidos, field::EktypvthsAkidos);
    blankToEmpty(reg::EktypvthsINKORlaser, field::EktypvthsINKORlaser);
    // Kept apart from the text copy of the same field above: a code that is no number still
    // reaches the registry, while storeCode stays unset and the context keeps its former code.
    step([&] {
        const Value& v = at(row, field::ariummos_katasthmatos);
        if (v.isNull())
            throw MissingField{};
        out.storeCode = int32_t(wholeField(v));
    });
    zeroToZero(reg::DeltioEpistrofhs, field::DeltioEpistrofhs);
    blankToEmpty(reg::ToposApostolhs, field::ToposApostolhs);
    blankToEmpty(reg::ToposProorismoy, field::ToposProorismoy);
    blankToEmpty(reg::SkoposDiakhnhshs, field::SkoposDiakhnhshs);
    zeroToZero(reg::ArxikhProouhsh, field::ArxikhProouhsh);
    zeroToZero(reg::TelikhProouhsh, field::TelikhProouhsh);
    zeroToZero(reg::MhkosXartioy, field::MhkosXartioy);
    step([&] {
        const Value& v = at(row, field::Promhueia);
        if (v.isNull())
            throw MissingField{};
        const double percent = numericField(v);
        // A zero is written bare, without the decimal digit the format would add.
        write(reg::Promhueia, percent == 0 ? std::string("0") : regional::format(percent, "##0.0"));
    });
    positionToId(reg::kathgoria, field::kathgoria, MirrorList::Departments);
    positionToId(reg::ParastatikoTameiakhs, field::ParastatikoTameiakhs, MirrorList::DocumentTypes);
    positionToId(reg::PelathsLianikhs, field::PelathsLianikhs, MirrorList::Customers);
    step([&] {
        const Value& v = at(row, field::NaGinetePolhsh);
        if (v.isNull())
            throw MissingField{};
        write(reg::NaGinetePolhsh, truthWord(v.toBool()));
    });
    // Null reads as false for the port and the euro mode.
    step([&] { write(reg::UyraTameiakhs, portText(at(row, field::UyraTameiakhs).toBool())); });
    step([&] {
        const bool euro = at(row, field::LeitoyrgiaSeEuro).toBool();
        write(reg::LeitoyrgiaSeEuro, euroText(euro));
        out.euroMode = euro ? 2 : 0;
    });
    step([&] {
        // The code becomes a file name: only four digits may.
        const std::string code = text(field::ariummos_katasthmatos);
        // "0012" gives "\0012.mdb". A code like "12" is not padded: it sets no file, and the
        // context keeps the one it had.
        if (isFourDigits(code))
            out.storeDatabaseFile = "\\" + code + ".mdb";
    });
    return out;
}

// The registry is written first and the context after it. Store code and store file are replaced
// only when their steps produced a value, so an unusable field does not wipe what the running
// program already holds.
StoreSelectionCopy copyStoreRowToRegistry(const std::vector<Value>& row, const ListIds& lists, WindowContext& context)
{
    StoreSelectionCopy copy = storeRowToRegistry(row, lists);
    for (const auto& w : copy.writes)
        put(w.name, w.value);
    if (copy.storeCode)
        context.storeCode = *copy.storeCode;
    context.euroMode = copy.euroMode;
    if (copy.storeDatabaseFile)
        context.storeFile = *copy.storeDatabaseFile;
    return copy;
}

// ---- Store details save -------------------------------------------------------------------

StoreDetailsSave storeSettingsWrites(const StoreDetailsForm& form, std::string_view defaultDispatchPlace)
{
    StoreDetailsSave out;
    auto write = [&](std::string_view name, std::string_view value) {
        out.writes.push_back({name, std::string(value)});
    };
    // Only a blank box takes the default; any other text is passed on as typed, spaces included.
    auto orDefault = [](const std::string& box, std::string_view def) { return isBlank(box) ? std::string(def) : box; };

    write(reg::Kvdikos, orDefault(form.code, "0000"));
    write(reg::Epvnymia, orDefault(form.name, reg::UnknownStoreName));
    write(reg::EktypvthsAkidos, orDefault(form.dotMatrixPrinter, ""));
    write(reg::EktypvthsINKORlaser, orDefault(form.laserPrinter, ""));
    // A blank code counts as 0, in step with the "0000" written above. Text that is no number, or
    // one cLng rejects, leaves storeCode unset: the registry gets the typed text and the context
    // keeps its old number.
    if (isBlank(form.code)) {
        out.storeCode = 0;
    } else if (auto n = regional::parseNumber(form.code)) {
        try {
            out.storeCode = regional::cLng(*n);
        } catch (const regional::VbError&) {}
    }
    if (form.departmentId) {
        write(reg::kathgoria, std::to_string(*form.departmentId));
    } else {
        // "-1" is the mark for "nothing chosen", the same one the store selection writes for a
        // position outside its list.
        write(reg::kathgoria, "-1");
        out.disableSalesMenu = true;
    }
    write(reg::DeltioEpistrofhs, orDefault(form.returnNote, "0000"));
    write(reg::ToposApostolhs, orDefault(form.dispatchPlace, defaultDispatchPlace));
    write(reg::ToposProorismoy, orDefault(form.destination, defaultDispatchPlace));
    write(reg::SkoposDiakhnhshs, orDefault(form.purpose, reg::DefaultPurpose));
    write(reg::ArxikhProouhsh, orDefault(form.initialFeed, "10"));
    write(reg::TelikhProouhsh, orDefault(form.finalFeed, "0"));
    write(reg::MhkosXartioy, orDefault(form.pageLength, "46"));
    write(reg::Promhueia, orDefault(form.commission, "10"));
    if (!form.documentTypeId) {
        // Without a register document the customer and the no-stock tick are left as they were.
        out.disableSalesMenu = true;
        write(reg::ParastatikoTameiakhs, "-1");
    } else {
        write(reg::ParastatikoTameiakhs, std::to_string(*form.documentTypeId));
        if (form.customerId) {
            write(reg::PelathsLianikhs, std::to_string(*form.customerId));
        } else {
            out.disableSalesMenu = true;
            write(reg::PelathsLianikhs, "-1");
        }
        write(reg::NaGinetePolhsh, truthMinusOne(form.salesWithoutStock));
    }
    write(reg::UyraTameiakhs, portText(form.com1));
    // The form has no say in this: each save turns euro mode on, and WriteStoreSettings sets the
    // context to 2 to match.
    write(reg::LeitoyrgiaSeEuro, euroText(true));
    write(reg::EinaiToKentriko, truthWord(form.centralStore));
    write(reg::MeTesseraDekadika, truthMinusOne(form.fourDecimals));
    out.fourDecimals = form.fourDecimals;
    // With no valid model on the form no write is listed, so the model stored earlier survives the
    // save.
    if (form.registerModel >= 1 && form.registerModel <= 3)
        write(reg::TyPosTameiakhsMhxanhs, std::to_string(form.registerModel));
    // An empty box stores "1", although readNodeNumber falls back on "255" where nothing has been
    // stored; after a save the two cannot be confused.
    write(reg::IDnodeNumber, form.node.empty() ? std::string("1") : form.node);
    write(reg::YparxeiTameiakh, truthMinusOne(form.noRegister));
    // Handed back with the default filled in, so the caller can show the value that was really
    // stored in place of a blank box.
    out.sp300DelayBox = orDefault(form.sp300Delay, "10");
    write(reg::SP300_Delay, out.sp300DelayBox);
    return out;
}

// The writes go out one by one with no roll-back: should one throw, those before it stay in the
// registry and the context is not touched. The code is replaced only when the form gave a usable
// number, whereas the euro mode and the decimals are set on each save.
StoreDetailsSave WriteStoreSettings(const StoreDetailsForm& form, WindowContext& context)
{
    StoreDetailsSave save = storeSettingsWrites(form, readDefaultDispatchPlace());
    for (const auto& w : save.writes)
        put(w.name, w.value);
    if (save.storeCode)
        context.storeCode = *save.storeCode;
    context.euroMode = 2;
    context.fourDecimalPrices = save.fourDecimals;
    return save;
}

// ---- Captions -------------------------------------------------------------------------------

std::string windowCaption(std::string_view section, std::string_view key, std::string_view defaultText)
{
    return iniCaption(section, key, defaultText);
}

} // namespace kiostra::storesettings
