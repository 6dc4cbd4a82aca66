#pragma once
// The program's settings in one place: the names of every registry value, a reader per use
// with that reader's own default, the text forms each writer produces, the copy of a store's
// `taytothta` row into the registry (store selection), the registry writes of the store-details
// window, and the window captions of zentara.ini.
#include "common/WindowContext.h"
#include "platform/Value.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiostra::reg {

// Applications.
inline constexpr std::string_view Zentara = "Zentara";
inline constexpr std::string_view Kiostra = "Kiostra";
inline constexpr std::string_view Sorventi = "Sorventi";

// Sections.
inline constexpr std::string_view Stoixeia = "Stoixeia";
inline constexpr std::string_view Timologhsh = "Timologhsh";
inline constexpr std::string_view Quelstra = "Quelstra";
inline constexpr std::string_view AytomathEpiloghEidoys = "AytomathEpiloghEidoys";
inline constexpr std::string_view Polhseis = "Polhseis";
inline constexpr std::string_view Programma = "Programma";
inline constexpr std::string_view Installation = "Installation"; // under Kiostra

// Values of Zentara\Stoixeia.
inline constexpr std::string_view Kvdikos = "Kvdikos";
inline constexpr std::string_view Epvnymia = "Epvnymia";
inline constexpr std::string_view EktypvthsAkidos = "EktypvthsAkidos";
inline constexpr std::string_view EktypvthsINKORlaser = "EktypvthsINKORlaser";
inline constexpr std::string_view kathgoria = "kathgoria";
inline constexpr std::string_view DeltioEpistrofhs = "DeltioEpistrofhs";
inline constexpr std::string_view ToposApostolhs = "ToposApostolhs";
inline constexpr std::string_view ToposProorismoy = "ToposProorismoy";
inline constexpr std::string_view SkoposDiakhnhshs = "SkoposDiakhnhshs";
inline constexpr std::string_view ArxikhProouhsh = "ArxikhProouhsh";
inline constexpr std::string_view TelikhProouhsh = "TelikhProouhsh";
inline constexpr std::string_view MhkosXartioy = "MhkosXartioy";
inline constexpr std::string_view Promhueia = "Promhueia";
inline constexpr std::string_view ParastatikoTameiakhs = "ParastatikoTameiakhs";
inline constexpr std::string_view PelathsLianikhs = "PelathsLianikhs";
inline constexpr std::string_view NaGinetePolhsh = "NaGinetePolhsh";
inline constexpr std::string_view UyraTameiakhs = "UyraTameiakhs";
inline constexpr std::string_view LeitoyrgiaSeEuro = "LeitoyrgiaSeEuro";
inline constexpr std::string_view TyPosTameiakhsMhxanhs = "TyPosTameiakhsMhxanhs";
inline constexpr std::string_view IDnodeNumber = "IDnodeNumber";
inline constexpr std::string_view YparxeiTameiakh = "YparxeiTameiakh";
inline constexpr std::string_view EinaiToKentriko = "EinaiToKentriko";
inline constexpr std::string_view MeTesseraDekadika = " MeTesseraDekadika"; // the leading blank is part of the name
inline constexpr std::string_view SP300_Delay = "SP300_Delay";
inline constexpr std::string_view Hmeromhnia = "Hmeromhnia";
inline constexpr std::string_view FileCopyPermit = "FileCopyPermit";
inline constexpr std::string_view Kelvadi = "Kelvadi";

// Values of the other sections.
inline constexpr std::string_view EktypvshFPA0SthTameiakh = "EktypvshFPA0SthTameiakh"; // Zentara\Timologhsh
inline constexpr std::string_view Instance = "Instance";             // Zentara\Quelstra, Sorventi\Programma
inline constexpr std::string_view Epilogh_eidoys = "Epilogh_eidoys"; // Kiostra\AytomathEpiloghEidoys
inline constexpr std::string_view MhdenikesTimes = "MhdenikesTimes"; // Kiostra\Polhseis

// Installation settings (Kiostra\Installation); none has a built-in value.
inline constexpr std::string_view CredentialKey = "CredentialKey";
inline constexpr std::string_view AdministratorName = "AdministratorName";
inline constexpr std::string_view AdministratorPassword = "AdministratorPassword";
inline constexpr std::string_view DefaultDispatchPlace = "DefaultDispatchPlace";

// Texts written in place of a blank.
inline constexpr std::string_view UnknownStoreName = "Αγνωστη";
inline constexpr std::string_view DefaultPurpose = "Πώληση";

} // namespace kiostra::reg

namespace kiostra::storesettings {

// ---- Truth values and writer forms -------------------------------------------------------

// Accepts every writer's form: "-1"/"0", "True"/"False" in any case, "1"/"0", blanks around;
// other numeric text is true when non-zero; empty or other text is false.
bool parseTruth(std::string_view text);

inline std::string truthMinusOne(bool v)
{
    return v ? "-1" : "0";
} // store details ticks
inline std::string truthWord(bool v)
{
    return v ? "True" : "False";
} // store selection, central store
inline std::string portText(bool com1)
{
    return com1 ? "1" : "2";
} // UyraTameiakhs
inline std::string euroText(bool euro)
{
    return euro ? "2" : "0";
} // LeitoyrgiaSeEuro

// ---- Readers (Zentara\Stoixeia unless said otherwise), each with its reader's default ----

std::string readStoreCode();        // Kvdikos, "0000" = no store
std::string readStoreName();        // Epvnymia, "Αγνωστη"
std::string readPressDepartment();  // kathgoria, "" (receipt window and store details)
std::string readLastReturnNote();   // DeltioEpistrofhs, "0"
int32_t readNextReturnNoteNumber(); // the returns window's proposal: DeltioEpistrofhs + 1
std::string readDispatchPlace();    // ToposApostolhs, "0"
std::string readDestination();      // ToposProorismoy, "0"
std::string readPurpose();          // SkoposDiakhnhshs, "0"
std::string readCommission();       // Promhueia, "10"

enum class DocumentReader {
    StoreDetails,    // ""
    SalesMenu,       // ""
    StockRebuild,    // "-1"
    SalesWindowType, // "" (when the sales window sets its document type)
    SalesWindowIssue // "0" (when it issues a document)
};
std::string readRegisterDocument(DocumentReader reader); // ParastatikoTameiakhs

enum class CustomerReader {
    StoreDetails,       // ""
    SalesMenu,          // ""
    StockRebuild,       // "-1"
    SalesWindow,        // ""
    CustomerDeleteCheck // ""
};
std::string readRetailCustomer(CustomerReader reader); // PelathsLianikhs

bool readSalesWithoutStock(); // NaGinetePolhsh, no default (absent is false)
int readRegisterPort();       // UyraTameiakhs: 1 for "1", else 2 (default "2")
std::string readEuroMode();   // LeitoyrgiaSeEuro, no default

enum class ModelReader {
    SalesWindow,   // "0": no model set
    ConnectionTest // "1"
};
int readRegisterModel(ModelReader reader); // TyPosTameiakhsMhxanhs, 0 when not a number
std::string readNodeNumber();              // IDnodeNumber, "255" (SerenaC driver)
// The register this till has set for itself, where it has: tills sharing a store each keep their
// own model, port and node, and the store's row speaks only for a till that has none.
std::optional<int> readOwnRegisterModel();      // TyPosTameiakhsMhxanhs 1..3
std::optional<bool> readOwnRegisterPortCom1();  // UyraTameiakhs
std::optional<std::string> readOwnNodeNumber(); // IDnodeNumber, as typed
bool readNoRegister();                          // YparxeiTameiakh, "0"
bool readCentralStore();                        // EinaiToKentriko, "false"

enum class DecimalsReader {
    DatabaseOpen, // "0"
    StoreDetails  // "-1"
};
bool readFourDecimals(DecimalsReader reader); // " MeTesseraDekadika"
std::string readSp300Delay();                 // SP300_Delay, "10"
std::string readLastUseDate();                // Hmeromhnia, "1/1/1980"
bool readSkipZeroVatOnRegister();             // Zentara\Timologhsh\EktypvshFPA0SthTameiakh, "0"
std::string readBalancesWindowInstance();     // Zentara\Quelstra\Instance, ""
std::string readUpdaterInstance();            // Sorventi\Programma\Instance, ""
bool readAutoPickSingleItem();                // Kiostra\AytomathEpiloghEidoys\Epilogh_eidoys, 0
bool readListZeroStock();                     // Kiostra\Polhseis\MhdenikesTimes, "0"
std::string readDefaultDispatchPlace();       // Kiostra\Installation\DefaultDispatchPlace, "" when not set

// ---- Writers of single values ------------------------------------------------------------

void writeEuroModeAtStart(WindowContext& context); // LeitoyrgiaSeEuro "2" and the context's euroMode 2
void writeRegisterPort(bool com1);                 // UyraTameiakhs "1"/"2"
void writeRegisterModel(int model);                // TyPosTameiakhsMhxanhs "1".."3"; other values write nothing
void writeCentralStore(bool central);              // EinaiToKentriko "True"/"False"
void writeFourDecimals(WindowContext& context,
                       bool four);                 // " MeTesseraDekadika" "-1"/"0" and the context's fourDecimalPrices
void writeNoRegister(bool none);                   // YparxeiTameiakh "-1"/"0"
void writeAutoPickSingleItem(bool autoPick);       // Kiostra\AytomathEpiloghEidoys\Epilogh_eidoys "-1"/"0"
void writeListZeroStock(bool list);                // Kiostra\Polhseis\MhdenikesTimes "1"/"0"
void writeSkipZeroVatOnRegister(bool skip);        // Zentara\Timologhsh\EktypvshFPA0SthTameiakh "1"/"0"
void writeLastReturnNote(std::string_view number); // DeltioEpistrofhs, as typed
void writeLastUseDate(const QDate& day);           // Hmeromhnia "DD/MM/YYYY"
void writeMinuteStamp(int32_t stamp);              // Kelvadi
void writeFileCopyPermit(bool permit);             // FileCopyPermit "1"/"0"
void deleteStoreSettings();                        // the whole application Zentara

// ---- The taytothta ↔ registry mirror -----------------------------------------------------

// Field ordinals of taytothta that the mirror uses.
namespace field {
inline constexpr int ariummos_katasthmatos = 4;
inline constexpr int Onomasia_katasthmatos = 5;
inline constexpr int EktypvthsAkidos = 6;
inline constexpr int EktypvthsINKORlaser = 7;
inline constexpr int DeltioEpistrofhs = 8;
inline constexpr int ToposApostolhs = 9;
inline constexpr int ToposProorismoy = 10;
inline constexpr int SkoposDiakhnhshs = 11;
inline constexpr int ArxikhProouhsh = 12;
inline constexpr int TelikhProouhsh = 13;
inline constexpr int MhkosXartioy = 14;
inline constexpr int Promhueia = 15;
inline constexpr int kathgoria = 18;
inline constexpr int ParastatikoTameiakhs = 19;
inline constexpr int PelathsLianikhs = 21;
inline constexpr int NaGinetePolhsh = 23;
inline constexpr int UyraTameiakhs = 24;
inline constexpr int LeitoyrgiaSeEuro = 28;
inline constexpr int TyPosTameiakhsMhxanhs = 38;
inline constexpr int IDnodeNumber = 39;
} // namespace field

// One write of a Zentara\Stoixeia value.
struct SettingWrite {
    std::string_view name;
    std::string value;
    bool operator==(const SettingWrite&) const = default;
};

// The three lists of the store-details window whose positions taytothta keeps.
enum class MirrorList {
    Departments,   // live kathgories_eidvn by Perigrafh → tmhma_mhxanhs
    DocumentTypes, // live Parastatika by perigrafh → AA
    Customers      // live Pelatologio by Epvnymia → AA
};
// The ids of a list's entries in list order, read from the chosen store; may throw, which
// skips only the step that needed it.
using ListIds = std::function<std::vector<int64_t>(MirrorList)>;

// What store selection takes from a taytothta row (fields by ordinal). Every step stands on
// its own: a Null or missing field skips its step, except that fields 24 and 28 read Null as
// false. storeDatabaseFile is set only for a code of exactly four digits.
struct StoreSelectionCopy {
    std::vector<SettingWrite> writes;             // in the order they are made
    std::optional<int32_t> storeCode;             // the context's storeCode
    int16_t euroMode = 0;                         // the context's euroMode
    std::optional<std::string> storeDatabaseFile; // the context's storeFile, "\NNNN.mdb"
};
StoreSelectionCopy storeRowToRegistry(const std::vector<Value>& row, const ListIds& lists);

// Makes the writes and sets the context's storeFile, storeCode and euroMode.
StoreSelectionCopy copyStoreRowToRegistry(const std::vector<Value>& row, const ListIds& lists, WindowContext& context);

// What the store-details window shows, as its save reads it.
struct StoreDetailsForm {
    std::string code, name, dotMatrixPrinter, laserPrinter, returnNote;
    std::string dispatchPlace, destination, purpose;
    std::string initialFeed, finalFeed, pageLength, commission;
    std::string node, sp300Delay;
    std::optional<int64_t> departmentId; // the chosen entries' ids; nullopt = nothing chosen
    std::optional<int64_t> documentTypeId;
    std::optional<int64_t> customerId;
    bool salesWithoutStock = false;
    bool com1 = false;
    bool centralStore = false;
    bool fourDecimals = false;
    bool noRegister = false;
    int registerModel = 0; // 1..3, 0 = no option set
};

struct StoreDetailsSave {
    std::vector<SettingWrite> writes; // in the order they are made
    std::optional<int32_t> storeCode; // the context's storeCode (0 for a blank code box)
    bool fourDecimals = false;        // the context's fourDecimalPrices
    bool disableSalesMenu = false;    // a list without a choice disables the menu `kinh`
    std::string sp300DelayBox;        // the delay box after the save ("10" when blank)
};
// The registry writes of the store-details save; `defaultDispatchPlace` fills blank dispatch
// boxes.
StoreDetailsSave storeSettingsWrites(const StoreDetailsForm& form, std::string_view defaultDispatchPlace);

// The save itself: the writes with the installation's DefaultDispatchPlace, then
// the context's fourDecimalPrices, storeCode and euroMode (2).
StoreDetailsSave WriteStoreSettings(const StoreDetailsForm& form, WindowContext& context);

// ---- Captions of zentara.ini -------------------------------------------------------------

std::string windowCaption(std::string_view section, std::string_view key, std::string_view defaultText);

struct CaptionOverride {
    std::string_view section, key, defaultText;
};
inline constexpr CaptionOverride LoginCaption{"Login", "caption", "Δώστε κωδικό πρόσβασης"};
inline constexpr CaptionOverride StoreSelectionCaption{"EpiloghKatasthmatos", "Caption", "Επιλογή καταστήματος"};
inline constexpr CaptionOverride StockRebuildCaption{"Apokatastash", "Caption", "Αποκατάσταση"};
inline constexpr CaptionOverride StoreDetailsCaption{"StoixeiaKatasthmatos", "Caption", "Στοιχεία καταστήματος"};
inline constexpr CaptionOverride PrinterListCaption{"PrinterList", "Caption", "Διαθέσιμοι εκτυπωτές"};
inline constexpr CaptionOverride DocumentTypesCaption{"Parastatika", "Caption", "Παραστατικά"};
inline constexpr CaptionOverride CategoriesCaption{"KathgoriesProiontvn", "Caption", "Κατηγορίες προϊόντων"};
inline constexpr CaptionOverride DepartmentsCaption{"TmhmataTameiakhsMhxanhs", "Caption",
                                                    "Ορισμός τμημάτων ταμειακής μηχανής"};
inline constexpr CaptionOverride SuppliersCaption{"Promhueytes", "Caption", "Προμηθευτές"};
inline constexpr CaptionOverride CustomersCaption{"Pelatologio", "Caption", "Πελατολόγιο"};

inline std::string windowCaption(const CaptionOverride& c)
{
    return windowCaption(c.section, c.key, c.defaultText);
}

} // namespace kiostra::storesettings
