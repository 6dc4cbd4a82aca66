#include "masters/StoreDetails.h"

#include "database/CreationFailure.h"
#include "database/FileCheck.h"
#include "common/Counters.h"
#include "common/StoreSettings.h"
#include "database/StoreSchema.h"
#include "masters/MenuGate.h"
#include "platform/DatabaseFile.h"
#include "platform/Environment.h"
#include "platform/NewFile.h"
#include "platform/ProcessHook.h"
#include "platform/Recordset.h"
#include "platform/Regional.h"
#include "platform/Text.h"

#include <QDebug>
#include <QString>

#include <sqlite3.h>

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <system_error>

namespace kiostra::masters {

namespace fld = storesettings::field;

std::optional<int64_t> StoreDetailsList::chosenId() const
{
    if (chosen < 0 || chosen >= int(entries.size()))
        return std::nullopt;
    return entries[size_t(chosen)].id;
}

namespace {

// A step of the load or close that fails leaves its control or field as it was.
template <class F> void step(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {}
}

void emptyLists(StoreDetailsState& s)
{
    for (StoreDetailsList* l : {&s.departments, &s.documentTypes, &s.customers}) {
        l->entries.clear();
        l->chosen = -1;
    }
}

void choosePosition(StoreDetailsList& l, const Value& v)
{
    if (v.isNull())
        return;
    int64_t p = v.toInt64();
    if (p == -1)
        l.chosen = -1;
    else if (p >= 0 && p < int64_t(l.entries.size()))
        l.chosen = int(p);
}

void chooseById(StoreDetailsList& l, const std::string& value)
{
    if (value.empty()) {
        l.chosen = -1;
        return;
    }
    auto id = settingAsNumber(trimmed(value));
    if (!id)
        return;
    for (size_t i = 0; i < l.entries.size(); ++i)
        if (l.entries[i].id == *id) {
            l.chosen = int(i);
            return;
        }
}

// A whole number from a box for a numeric field; nothing for a blank or non-numeric box,
// which the field refuses.
std::optional<int64_t> wholeNumber(const std::string& text)
{
    return settingAsNumber(trimmed(text));
}

// The parts of the window that mirror a field of the store's row: what the load reads and the
// close writes, one part at a time.
enum class Part { Box, Commission, Departments, DocumentTypes, Customers, SalesWithoutStock, Port, Model, Node };
struct RowPart {
    Part part;
    int box; // the text box of a Box, Commission or Node
    int field;
};

constexpr RowPart kRowParts[] = {
    {Part::Box, storeBox::Code, fld::ariummos_katasthmatos},
    {Part::Box, storeBox::Name, fld::Onomasia_katasthmatos},
    {Part::Box, storeBox::DotMatrixPrinter, fld::EktypvthsAkidos},
    {Part::Box, storeBox::LaserPrinter, fld::EktypvthsINKORlaser},
    {Part::Box, storeBox::ReturnNote, fld::DeltioEpistrofhs},
    {Part::Box, storeBox::DispatchPlace, fld::ToposApostolhs},
    {Part::Box, storeBox::Destination, fld::ToposProorismoy},
    {Part::Box, storeBox::Purpose, fld::SkoposDiakhnhshs},
    {Part::Box, storeBox::InitialFeed, fld::ArxikhProouhsh},
    {Part::Box, storeBox::FinalFeed, fld::TelikhProouhsh},
    {Part::Box, storeBox::PageLength, fld::MhkosXartioy},
    {Part::Commission, storeBox::Commission, fld::Promhueia},
    {Part::Departments, -1, fld::kathgoria},
    {Part::DocumentTypes, -1, fld::ParastatikoTameiakhs},
    {Part::Customers, -1, fld::PelathsLianikhs},
    {Part::SalesWithoutStock, -1, fld::NaGinetePolhsh},
    {Part::Port, -1, fld::UyraTameiakhs},
    {Part::Model, -1, fld::TyPosTameiakhsMhxanhs},
    {Part::Node, storeBox::Node, fld::IDnodeNumber},
};

// The list a part chooses in, or none.
StoreDetailsList StoreDetailsState::*listOf(Part part)
{
    switch (part) {
    case Part::Departments: return &StoreDetailsState::departments;
    case Part::DocumentTypes: return &StoreDetailsState::documentTypes;
    case Part::Customers: return &StoreDetailsState::customers;
    default: return nullptr;
    }
}

// The entries of a part's list, as the load fills it.
std::vector<ListEntry> choicesOf(Part part, Database& db)
{
    switch (part) {
    case Part::Departments: return departmentChoices(db);
    case Part::DocumentTypes: return documentTypeChoices(db);
    default: return customerChoices(db);
    }
}

// A part as the load reads it from the row; a Null field leaves it as it was.
void readPart(StoreDetailsState& s, const Recordset& row, const RowPart& p)
{
    if (p.part == Part::Box && p.box == storeBox::Code) {
        // The close writes the code box into the row and the settings: the file's code, never
        // another one an earlier version left in the row.
        if (auto code = storeCodeOfFile(currentStorePath(*s.context))) {
            s.text[storeBox::Code] = *code;
            return;
        }
    }
    // The register belongs to the till: the row names the one another till saved last.
    if (p.part == Part::Model) {
        if (auto own = storesettings::readOwnRegisterModel()) {
            s.model = *own;
            return;
        }
    } else if (p.part == Part::Port) {
        if (auto com1 = storesettings::readOwnRegisterPortCom1()) {
            s.com1 = *com1;
            s.com2 = !s.com1;
            return;
        }
    } else if (p.part == Part::Node) {
        if (auto node = storesettings::readOwnNodeNumber()) {
            s.text[size_t(p.box)] = *node;
            return;
        }
    }
    const Value v = row.field(p.field);
    if (auto list = listOf(p.part)) {
        choosePosition(s.*list, v);
        return;
    }
    if (p.part == Part::Model) {
        const int64_t m = v.toInt64();
        s.model = (m >= 1 && m <= 3) ? int(m) : 0;
        return;
    }
    if (v.isNull())
        return;
    switch (p.part) {
    case Part::Box:
    case Part::Node: s.text[size_t(p.box)] = v.toText(); break;
    case Part::Commission: s.text[size_t(p.box)] = regional::format(v.toDouble(), "##0.0"); break;
    case Part::SalesWithoutStock: s.salesWithoutStock = v.toBool(); break;
    case Part::Port:
        s.com1 = v.toBool();
        s.com2 = !s.com1;
        break;
    default: break;
    }
}

// A part as the close writes it into the row being edited.
void writePart(const StoreDetailsState& s, Recordset& row, const RowPart& p)
{
    static const std::string noBox;
    const std::string& text = p.box >= 0 ? s.text[size_t(p.box)] : noBox;
    switch (p.part) {
    case Part::Box: {
        // Text fields take the box as it is; whole-number fields refuse a blank or a text.
        const bool whole = p.box == storeBox::ReturnNote || p.box >= storeBox::InitialFeed;
        if (!whole)
            row.setField(p.field, text);
        else if (auto n = wholeNumber(text))
            row.setField(p.field, *n);
        break;
    }
    case Part::Commission:
        if (auto n = regional::parseNumber(trimmed(text)))
            row.setField(p.field, *n);
        break;
    case Part::Departments:
    case Part::DocumentTypes:
    case Part::Customers: {
        const StoreDetailsList& list = s.*listOf(p.part);
        row.setField(p.field, list.chosenId() ? list.chosen : -1);
        break;
    }
    case Part::SalesWithoutStock: row.setField(p.field, s.salesWithoutStock); break;
    case Part::Port: row.setField(p.field, s.com1); break;
    case Part::Model:
        if (s.model >= 1 && s.model <= 3)
            row.setField(p.field, s.model);
        break;
    case Part::Node:
        // A blank node stores 1; one beyond a byte leaves the field as it was.
        if (isBlank(text))
            row.setField(p.field, 1);
        else if (auto n = wholeNumber(text); n && *n >= 0 && *n <= 255)
            row.setField(p.field, *n);
        break;
    }
}

bool changedSinceShown(const StoreDetailsState& s, const RowPart& p)
{
    const StoreRowShown& shown = s.shown;
    switch (p.part) {
    case Part::Box:
    case Part::Commission:
    case Part::Node: return s.text[size_t(p.box)] != shown.text[size_t(p.box)];
    case Part::Departments: return s.departments.chosen != shown.department;
    case Part::DocumentTypes: return s.documentTypes.chosen != shown.documentType;
    case Part::Customers: return s.customers.chosen != shown.customer;
    case Part::SalesWithoutStock: return s.salesWithoutStock != shown.salesWithoutStock;
    case Part::Port: return s.com1 != shown.com1 || s.com2 != shown.com2;
    case Part::Model: return s.model != shown.model;
    }
    return true;
}

// Whether the row's field of a part holds something else than when the window showed the store.
bool storedSinceShown(const StoreDetailsState& s, const Recordset& row, const RowPart& p)
{
    try {
        return size_t(p.field) < s.shown.row.size() && !(row.field(p.field) == s.shown.row[size_t(p.field)]);
    } catch (const std::exception&) {
        return false;
    }
}

// What the window shows now is what it showed of the store: the close measures changes from here.
void markShown(StoreDetailsState& s)
{
    StoreRowShown& shown = s.shown;
    for (const RowPart& p : kRowParts)
        if (p.box >= 0)
            shown.text[size_t(p.box)] = s.text[size_t(p.box)];
    shown.department = s.departments.chosen;
    shown.documentType = s.documentTypes.chosen;
    shown.customer = s.customers.chosen;
    shown.salesWithoutStock = s.salesWithoutStock;
    shown.com1 = s.com1;
    shown.com2 = s.com2;
    shown.model = s.model;
}

} // namespace

std::function<void(int)>& storeCreationStepDone()
{
    static ProcessHook<std::function<void(int)>> hook;
    return *hook;
}

bool isStoreCode(const std::string& code)
{
    return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::filesystem::path findStoreFile(const std::string& code)
{
    if (!isStoreCode(code))
        return {};
    std::vector<std::filesystem::path> named;
    try {
        named = newfile::entriesNamed(env::programDir(), code + ".mdb");
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
    // The store's own spelling first: a name in other letters beside it is no store of its code.
    std::stable_partition(named.begin(), named.end(),
                          [&code](const std::filesystem::path& p) { return p.filename() == code + ".mdb"; });
    for (const auto& entry : named) {
        // An empty file is no store: a cut of an earlier version left it, and a creation replaces it.
        std::error_code ec;
        if (std::filesystem::is_regular_file(entry, ec) && std::filesystem::file_size(entry, ec) != 0 && !ec)
            return entry;
    }
    return {};
}

std::vector<ListEntry> departmentChoices(Database& db)
{
    std::vector<ListEntry> out;
    Statement st = db.prepare("SELECT perigrafh, fpa_kathgorias_text, tmhma_mhxanhs FROM kathgories_eidvn "
                              "WHERE einaiDiagrameno = 0 ORDER BY Perigrafh");
    while (st.step())
        out.push_back(
            {padRight(leftChars(st.column(0).toText(), 15), 16) + " " + st.column(1).toText(), st.column(2).toInt64()});
    return out;
}

std::vector<ListEntry> documentTypeChoices(Database& db)
{
    return readList(db, "SELECT perigrafh, AA FROM Parastatika WHERE einaiDiagrameno = 0 ORDER BY perigrafh");
}

std::vector<ListEntry> customerChoices(Database& db)
{
    return readList(db, "SELECT Epvnymia, AA FROM Pelatologio WHERE einaiDiagrameno = 0 ORDER BY Epvnymia");
}

void WriteStoreSettings(StoreDetailsState& s)
{
    storesettings::StoreDetailsForm f;
    f.code = s.text[storeBox::Code];
    f.name = s.text[storeBox::Name];
    f.dotMatrixPrinter = s.text[storeBox::DotMatrixPrinter];
    f.laserPrinter = s.text[storeBox::LaserPrinter];
    f.returnNote = s.text[storeBox::ReturnNote];
    f.dispatchPlace = s.text[storeBox::DispatchPlace];
    f.destination = s.text[storeBox::Destination];
    f.purpose = s.text[storeBox::Purpose];
    f.initialFeed = s.text[storeBox::InitialFeed];
    f.finalFeed = s.text[storeBox::FinalFeed];
    f.pageLength = s.text[storeBox::PageLength];
    f.commission = s.text[storeBox::Commission];
    f.node = s.text[storeBox::Node];
    f.sp300Delay = s.text[storeBox::Sp300Delay];
    f.departmentId = s.departments.chosenId();
    f.documentTypeId = s.documentTypes.chosenId();
    f.customerId = s.customers.chosenId();
    f.salesWithoutStock = s.salesWithoutStock;
    f.com1 = s.com1;
    f.centralStore = s.centralStore;
    f.fourDecimals = s.fourDecimals;
    f.noRegister = s.noRegister;
    f.registerModel = s.model;
    storesettings::StoreDetailsSave save = storesettings::WriteStoreSettings(f, *s.context);
    if (save.disableSalesMenu)
        setMenuGroupEnabled(MenuGroup::Kinh, false);
    s.text[storeBox::Sp300Delay] = save.sp300DelayBox;
}

void LoadStoreDetails(StoreDetailsState& s)
{
    s.identityEnabled = s.context->rights.mayChangeStoreDetails;
    for (int i = 0; i <= 11; ++i)
        s.text[size_t(i)].clear();
    s.shown.row.clear();
    s.shownFile.reset();
    if (s.context->storeFile.empty()) {
        markShown(s);
        return;
    }
    s.shownFile = fileIdentity(currentStorePath(*s.context));

    std::unique_ptr<Database> db;
    step([&] { db = openCurrentStore(*s.context); });
    emptyLists(s);
    if (db) {
        step([&] { s.departments.entries = departmentChoices(*db); });
        step([&] { s.documentTypes.entries = documentTypeChoices(*db); });
        step([&] { s.customers.entries = customerChoices(*db); });
    }

    std::unique_ptr<Recordset> row;
    step([&] {
        if (db) {
            row = db->openTable("taytothta");
            if (row->eof())
                row.reset();
        }
    });
    if (row) {
        step([&] {
            for (int i = 0; i < row->fieldCount(); ++i)
                s.shown.row.push_back(row->field(i));
        });
        for (const RowPart& p : kRowParts)
            step([&] { readPart(s, *row, p); });
    }
    s.noRegister = storesettings::readNoRegister();
    s.fourDecimals = storesettings::readFourDecimals(storesettings::DecimalsReader::StoreDetails);
    s.centralStore = storesettings::readCentralStore();
    s.autoPick = storesettings::readAutoPickSingleItem();
    s.text[storeBox::Sp300Delay] = storesettings::readSp300Delay();
    row.reset();
    db.reset();

    WriteStoreSettings(s);
    s.shownCode = s.text[storeBox::Code];

    chooseById(s.departments, storesettings::readPressDepartment());
    chooseById(s.documentTypes, storesettings::readRegisterDocument(storesettings::DocumentReader::StoreDetails));
    chooseById(s.customers, storesettings::readRetailCustomer(storesettings::CustomerReader::StoreDetails));
    markShown(s);
}

namespace {

std::string replacedText(const std::filesystem::path& file)
{
    const FileCheck replaced{FileState::Replaced, "not the file the store details showed"};
    logFileProblem(replaced, file);
    return fileProblemText(replaced, file, FileRole::Store);
}

// Why the close may not write into the store shown: its code's name leads to another file than
// when the window showed it, or the store check no longer takes that file as the store.
std::optional<std::string> notTheStoreShown(const StoreDetailsState& s)
{
    const std::filesystem::path file = currentStorePath(*s.context);
    if (!s.shownFile || fileIdentity(file) != s.shownFile)
        return replacedText(file);
    const FileCheck check = checkDatabaseFile(file, FileRole::Store);
    switch (check.state) {
    case FileState::Missing:
    case FileState::NotStoreName:
    case FileState::SecondName:
    case FileState::Foreign:
    case FileState::Replaced:
        logFileProblem(check, file);
        return fileProblemText(check, file, FileRole::Store) + "\rΤα στοιχεία του καταστήματος δεν αποθηκεύτηκαν.";
    default:
        // Busy, not to be written, damaged: the write fails or goes on as it always did.
        return std::nullopt;
    }
}

// The close's write of the row, in the caller's transaction: what another till stored since the
// window showed the store stays wherever this window left its box as shown; everything else is
// written as the window has it.
void writeShownStore(StoreDetailsState& s, Database& db)
{
    auto row = db.openTable("taytothta");
    row->moveFirst();
    std::vector<const RowPart*> written;
    for (const RowPart& p : kRowParts)
        if (changedSinceShown(s, p) || !storedSinceShown(s, *row, p))
            written.push_back(&p);
    row->edit();
    for (const RowPart* p : written)
        step([&] { writePart(s, *row, *p); });
    row->update();
    // The settings written next follow the row as it is now stored.
    auto stored = db.openTable("taytothta");
    for (const RowPart& p : kRowParts)
        if (!stored->eof() && !changedSinceShown(s, p))
            step([&] {
                if (auto list = listOf(p.part)) {
                    // A position counts in the list as the store has it now.
                    StoreDetailsList now;
                    now.entries = choicesOf(p.part, db);
                    choosePosition(now, stored->field(p.field));
                    s.*list = std::move(now);
                } else {
                    readPart(s, *stored, p);
                }
            });
}

} // namespace

void CloseStoreDetails(StoreDetailsState& s, Messages& m)
{
    if (s.context->storeFile.empty()) {
        storesettings::deleteStoreSettings();
        for (MenuGroup g : {MenuGroup::Kinh, MenuGroup::Pela, MenuGroup::Para, MenuGroup::Ektypo})
            setMenuGroupEnabled(g, false);
        return;
    }
    std::optional<std::string> refused = notTheStoreShown(s);
    if (!refused)
        step([&] {
            auto db = openCurrentStore(*s.context);
            Transaction tx(*db);
            // A file put under the name since the look is not the one shown either.
            if (const std::filesystem::path file = currentStorePath(*s.context); fileIdentity(file) != s.shownFile) {
                refused = replacedText(file);
                return;
            }
            writeShownStore(s, *db);
            tx.commit();
        });
    if (refused) {
        m.show(*refused, kDefaultTitle, MsgIcon::Critical);
        // The main window follows no store and the menus wait for a new start, as the message says.
        s.context->storeFile.clear();
        for (MenuGroup g : {MenuGroup::Kinh, MenuGroup::Pela, MenuGroup::Para, MenuGroup::Ektypo})
            setMenuGroupEnabled(g, false);
        return;
    }
    step([&] { WriteStoreSettings(s); });
    setMenuGroupEnabled(MenuGroup::Kinh, true);
    setMenuGroupEnabled(MenuGroup::Pela, true);
    setMenuGroupEnabled(MenuGroup::Ektypo, true);
    if (s.context->rights.mayChangeStoreDetails)
        setMenuGroupEnabled(MenuGroup::Para, true);
}

void LeaveCodeBox(StoreDetailsState& s, Messages& m)
{
    std::string code = trimmed(s.text[storeBox::Code]);
    if (charCount(code) < 4)
        code = std::string(size_t(4 - charCount(code)), '0') + code;
    s.text[storeBox::Code] = code;
    std::filesystem::path file = findStoreFile(code);
    if (!file.empty()) {
        const std::string typedName = s.text[storeBox::Name];
        const std::string storeFile = "\\" + file.filename().string();
        // The store shown, under its code's name still: another file put there since is looked
        // at as any other store.
        const bool sameStore = s.context->storeFile == storeFile && fileIdentity(file) == s.shownFile;
        // Looked at as the store list looks: a store that cannot serve (one the program may not
        // write, busy, damaged, not a store) is refused here, not at the first sale. Nothing
        // changes, so that the close keeps the store shown.
        if (!sameStore) {
            if (const FileCheck check = checkDatabaseFile(file, FileRole::Store); !check.ok()) {
                logFileProblem(check, file);
                m.show(fileProblemText(check, file, FileRole::Store), kDefaultTitle, MsgIcon::Critical);
                s.text[storeBox::Code] = s.shownCode;
                return;
            }
        }
        s.context->storeFile = storeFile;
        s.createEnabled = false;
        LoadStoreDetails(s);
        // A name typed for the store shown, whose row has none yet (a new store before its
        // close), stays, and the settings are written again with it.
        if (sameStore && isBlank(s.text[storeBox::Name]) && !isBlank(typedName)) {
            s.text[storeBox::Name] = typedName;
            WriteStoreSettings(s);
        }
    } else {
        s.context->storeFile.clear();
        // Only a code that can name a file may be created.
        s.createEnabled = isStoreCode(code);
        for (int i = storeBox::Name; i <= storeBox::Commission; ++i)
            s.text[size_t(i)].clear();
        emptyLists(s);
    }
    s.shownCode = s.text[storeBox::Code];
}

void LeaveNumberBox(StoreDetailsState& s, int index)
{
    std::string& t = s.text[size_t(index)];
    if (index >= storeBox::InitialFeed && index <= storeBox::Commission) {
        if (t.empty())
            t = "0";
    } else if (index == storeBox::Sp300Delay) {
        auto n = regional::parseNumber(trimmed(t));
        if (!n || *n < 10)
            t = "10";
    }
}

namespace {

struct CreateError {
    int number;
    std::string description; // in Greek: the message shows it
};

// A system error as the creation's message gives it: its number, and its cause in the words both
// programs give (an error code, or a thrown system error).
template <class Error> CreateError failureOf(const Error& error)
{
    CreationFailure failure = creationFailure(error);
    return {failure.number, std::move(failure.cause)};
}

// A failure of the creation as its message gives it; the system's or the engine's own words go
// to the log.
CreateError createErrorOf(const std::exception& e)
{
    qWarning().noquote() << "store not created:" << QString::fromUtf8(e.what());
    if (const auto* db = dynamic_cast<const DbError*>(&e)) {
        switch (db->engineCode() & 0xFF) {
        case SQLITE_FULL: return failureOf(std::make_error_code(std::errc::no_space_on_device));
        case SQLITE_IOERR: {
            // A write past a full disk reaches the engine as often as a failed write as a full one.
            std::error_code ec;
            const auto space = std::filesystem::space(env::programDir(), ec);
            const bool full = !ec && space.available < (std::uintmax_t(1) << 20);
            return failureOf(std::make_error_code(full ? std::errc::no_space_on_device : std::errc::io_error));
        }
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM: return failureOf(std::make_error_code(std::errc::permission_denied));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {dberr::FileInUse, "Το νέο κατάστημα χρησιμοποιείται από άλλο πρόγραμμα. Δοκιμάστε ξανά σε λίγο."};
        default: return {db->number(), "Η βάση του νέου καταστήματος δεν έγινε δεκτή από τη μηχανή της βάσης."};
        }
    }
    if (const auto* se = dynamic_cast<const std::system_error*>(&e))
        return failureOf(*se);
    return {dberr::General, "Απρόβλεπτο σφάλμα κατά τη δημιουργία."};
}

std::system_error systemError(int err, const char* what)
{
    return std::system_error(err, std::generic_category(), what);
}

// The name of a copy this process makes beside the store `to`:
// ".0002.mdb-<computer>-<pid>-<random>".
std::filesystem::path besideName(const std::filesystem::path& to)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += letters[random() % (sizeof letters - 1)];
    return to.parent_path() / ("." + to.filename().string() + "-" + newfile::makerTag() + "-" + suffix);
}

// The engine's files beside a database: a cut during the copy leaves its journal.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

// Copies of a store that a cut left beside their place, with the engine's files of each, and
// such a file whose copy is gone. Only names of the shape besideName gives (an earlier version's
// named no computer) are looked at: anything else in the folder is the user's. A copy whose
// maker may still be at work (on another computer sharing the folder, or of an earlier version)
// stays until it is older than any creation takes.
void removeStrayCopies(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> stray;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        const std::optional<StoreCopyName> copy = storeCopyName(file);
        std::error_code entry;
        if (!copy || !it->is_regular_file(entry) || it->is_symlink(entry))
            continue;
        // A companion goes with its copy, or on its own once the copy is gone.
        if (!copy->companion.empty() &&
            std::filesystem::exists(std::filesystem::symlink_status(folder / copy->copy, entry)))
            continue;
        const auto changed = it->last_write_time(entry);
        if (entry || !newfile::certainlyAbandoned(copy->maker, changed))
            continue;
        stray.push_back(it->path());
        if (copy->companion.empty())
            for (const char* companion : kCompanions)
                stray.push_back(folder / (file + companion));
    }
    for (const auto& file : stray)
        std::filesystem::remove(file, ec);
}

void stepDone(int step)
{
    if (storeCreationStepDone())
        storeCreationStepDone()(step);
}

// Gives the copy `beside` the store's name `to` unless a store of that code is there under any
// letter case. An empty file under the name is what a cut of an earlier version left, and the
// new store takes its place. The look and the link happen under the folder's creation lock, so
// that of two creators of one code exactly one gets the store and the other finds it there.
void installCopy(const std::filesystem::path& beside, const std::filesystem::path& to)
{
    const newfile::CreationLock lock(to.parent_path());
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : newfile::entriesNamed(to.parent_path(), to.filename().string())) {
        std::error_code ec;
        const bool empty = std::filesystem::is_regular_file(std::filesystem::symlink_status(entry, ec)) &&
            std::filesystem::file_size(entry, ec) == 0 && !ec;
        if (!empty)
            throw failureOf(std::make_error_code(std::errc::file_exists));
        leftovers.push_back(entry);
    }
    stepDone(3);
    for (const auto& leftover : leftovers)
        if (::unlink(leftover.c_str()) != 0 && errno != ENOENT)
            throw systemError(errno, "remove the empty file under the store's name");
    // link() never replaces a file.
    if (::link(beside.c_str(), to.c_str()) != 0)
        throw systemError(errno, "link the copy under the store's name");
}

// The copy holds its own code from the start: a store left before its close, or cut before
// it, never names the template's code (which Brelvo's list and the store list would show, and
// a choice there would write into the settings). Its name stays empty until typed.
void stampCode(const std::filesystem::path& copy, const std::string& code)
{
    auto db = Database::open(copy);
    db->execute("UPDATE taytothta SET ariummos_katasthmatos = ?", {Value(code)});
}

// The template could not be opened or read: told by what keeps it from being copied, as the
// store check sees it, so that a template that is there (one this user may not read, busy,
// damaged) is never told as missing; a full disk, or a template the check finds whole, stays
// the creation's own cause.
CreateError templateFailure(const DbError& error, const std::filesystem::path& from)
{
    CreateError failure = createErrorOf(error);
    if (failure.number == creationFailure(std::make_error_code(std::errc::no_space_on_device)).number)
        return failure;
    const FileCheck check = checkDatabaseFile(from, FileRole::Template);
    if (check.state == FileState::Missing)
        return {53, "File not found"};
    if (check.ok())
        return failure;
    logFileProblem(check, from);
    int number = dberr::General;
    if (check.state == FileState::Busy)
        number = dberr::FileInUse;
    else if (check.state == FileState::Unreadable || check.state == FileState::NotWritable)
        number = dberr::PathFileAccess;
    return {number, fileProblemText(check, from, FileRole::Template)};
}

// Copies the template to a store that must not exist yet: the store of another code is never
// replaced, even when it appeared after the code box was left. The copy is made beside its
// place under a name of this process's own, forced onto the disk and only then given the
// store's name, so that a cut at any moment leaves the code free (and a stray copy, removed at
// a later creation) or the store whole.
void copyTemplateExclusive(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::unique_ptr<Database> source;
    try {
        source = Database::open(from, Database::OpenMode::Peek);
    } catch (const DbError& e) {
        throw templateFailure(e, from);
    }
    const std::filesystem::path folder = to.parent_path();
    removeStrayCopies(folder);
    const std::filesystem::path beside = besideName(to);
    if (const std::error_code ec = dbfile::createEmpty(beside, 0644))
        throw systemError(ec.value(), "create the copy beside the store");
    stepDone(0);
    struct Remover {
        const std::filesystem::path& file;
        ~Remover()
        {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } remover{beside};
    try {
        source->backupInto(beside);
    } catch (const DbError& e) {
        source.reset();
        throw templateFailure(e, from);
    }
    source.reset();
    stampCode(beside, to.stem().string());
    stepDone(1);
    dbfile::flushToDisk(beside);
    stepDone(2);
    installCopy(beside, to);
    stepDone(4);
    std::error_code ec;
    std::filesystem::remove(beside, ec);
    stepDone(5);
    try {
        dbfile::syncFolder(folder);
    } catch (const std::exception& e) {
        qWarning().noquote() << "folder not synced after creating" << QString::fromStdString(to.string()) << e.what();
    }
}

} // namespace

bool CreateStoreDatabase(StoreDetailsState& s, Messages& m)
{
    const std::string kept = s.text[storeBox::Code];
    const std::string code = trimmed(s.text[storeBox::Code]);
    std::optional<CreateError> failed;
    try {
        if (!isStoreCode(code))
            throw CreateError{52, "Ο κωδικός του καταστήματος πρέπει να είναι τέσσερα ψηφία."};
        copyTemplateExclusive(env::programDir() / kTemplateFile, env::programDir() / (code + ".mdb"));
        s.context->storeFile = "\\" + code + ".mdb";
        s.createEnabled = false;
        LoadStoreDetails(s);
        OpenCounters(true, currentStorePath(*s.context));
        s.text[storeBox::Code] = kept;
        s.shownCode = kept;
        for (MenuGroup g : {MenuGroup::Kinh, MenuGroup::Pela, MenuGroup::Para, MenuGroup::Ektypo})
            setMenuGroupEnabled(g, false);
        return true;
    } catch (const CreateError& e) {
        failed = e;
    } catch (const std::exception& e) {
        failed = createErrorOf(e);
    }
    if (failed->number == 53)
        m.show(box("Το αρχείο vastora.mdb που χρειάζεται για τη δημιουργία του καταστήματος δε βρέθηκε", "Προχοχή",
                   MsgIcon::Critical));
    else
        m.show(box("Συνέβη λάθος κατά τη δημιουργία του καταστήματος με αριθμό " + std::to_string(failed->number) +
                       "\rκαι περιγραφή " + failed->description,
                   kDefaultTitle, MsgIcon::Critical));
    s.text[storeBox::Code].clear();
    s.text[storeBox::Name].clear();
    s.shownCode.clear();
    s.context->storeFile.clear();
    return false;
}

} // namespace kiostra::masters
