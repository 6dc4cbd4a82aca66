/*
 * Runs purchase forms through the checks made before a line is stored, and compares the return
 * value, the recorded message boxes and what became of the form. The tests start from validEntry()
 * and spoil a few fields, so a refusal can be traced to them. The table-driven suite pins down the
 * order of the steps in CheckPurchaseEntry; the tests after it cover a warning, rewritten fields,
 * the user's rights and thrown errors. CompareWithCatalogueRow and CheckDocumentKey are then
 * tested on their own, the first with scripted answers to its questions.
 */
#include "tests/items/ItemsFixture.h"

#include "common/SharedState.h"
#include "items/PurchaseChecks.h"
#include "platform/Regional.h"

#include <functional>

namespace kiostra::test {
namespace {

using items::PurchaseForm;
namespace box = items::box;

struct CheckCase {
    // gtest builds the test's name from it, so it has to be unique in the table and free of blanks
    // and punctuation.
    const char* name;
    // Changes a valid form in place, usually with the fault under test and a second one that
    // belongs to a later step.
    std::function<void(PurchaseForm&)> spoil;
    const char* text;
    const char* title;
    MsgIcon icon;
    bool noStore = false; // the context names no store
};

// gtest makes a new fixture object and runs ItemsTest::SetUp for each row of the table, so the
// cases share no store.
class EntryChecks : public ItemsTest, public ::testing::WithParamInterface<CheckCase> {};

// Each case also carries the faults of the cases after it, so only the first failing
// step may speak.
TEST_P(EntryChecks, FirstFailingStepShowsItsMessage)
{
    const auto& c = GetParam();
    PurchaseForm f = validEntry();
    c.spoil(f);
    // The store code reaches the check from the context and not from the form, so spoil has no way
    // to clear it.
    if (c.noStore)
        context_.storeCode = 0;
    EXPECT_FALSE(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_));
    // Exactly one message shows that the check stopped at the first fault; had it gone on, the
    // second fault would have spoken too. ASSERT also keeps last() below from being read on an
    // empty list.
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, c.text);
    EXPECT_EQ(messages_.last().title, c.title);
    EXPECT_EQ(messages_.last().icon, c.icon);
    EXPECT_EQ(messages_.last().buttons, MsgButtons::Ok);
}

// An empty category refuses the entry, while an empty product barcode alone merely warns. With
// both empty, a second message would reveal a check that went on past the category.
void laterFaults(PurchaseForm& f)
{
    f.category = "";
    f.box[box::Barcode] = "";
}

// Rows follow the order in which CheckPurchaseEntry takes its steps. If the two steps spoiled in a
// row change places, the other message comes first and the row fails. A new step needs a row at
// its own place, with its fault added to the row before.
INSTANTIATE_TEST_SUITE_P(
    InOrder, EntryChecks,
    ::testing::Values(CheckCase{"NoStore", [](PurchaseForm& f) { f.box[box::NetworkBarcode] = ""; },
                                "Δεν έχει οριστεί ο κωδικός του καταστήματος", "Προσοχή", MsgIcon::Critical, true},
                      CheckCase{"NoNetworkBarcode",
                                [](PurchaseForm& f) {
                                    f.box[box::NetworkBarcode] = "  ";
                                    f.box[box::Pieces] = "0";
                                },
                                "Δεν έχετε ορίσει barcode για την Αργος ΝΕΤ", "Προσοχή", MsgIcon::Information},
                      CheckCase{"QuantityRoundsToZero",
                                [](PurchaseForm& f) {
                                    // The comma is the decimal mark, so 0,4 is a valid number
                                    // above zero; it is refused because it rounds to 0 whole
                                    // pieces.
                                    f.box[box::Pieces] = "0,4";
                                    f.box[box::Code] = "";
                                },
                                "Δεν έχετε ορίσει ποσότητα στο είδος", "Προσοχή", MsgIcon::Critical},
                      CheckCase{"NoCode",
                                [](PurchaseForm& f) {
                                    f.box[box::Code] = " ";
                                    f.box[box::Description] = "";
                                },
                                "Δεν έχετε ορίσει το κωδικό του προϊόντος", "Προσοχή", MsgIcon::Information},
                      CheckCase{"PercentInCode",
                                [](PurchaseForm& f) {
                                    // Refused because the fixture's user lacks maySeeHiddenKeys;
                                    // the same code passes once that right is set.
                                    f.box[box::Code] = "A%1";
                                    f.box[box::Description] = "";
                                },
                                "Δεν έχετε δικαίωμα να ορίσετε αυτό το κωδικό", "Προσοχή", MsgIcon::Critical},
                      CheckCase{"NoDescription",
                                [](PurchaseForm& f) {
                                    f.box[box::Description] = "  ";
                                    f.box[box::DocumentNumber] = "";
                                },
                                "Δεν έχετε ορίσει την περιγραφή", "Προσοχή", MsgIcon::Information},
                      CheckCase{"BlankNumber",
                                [](PurchaseForm& f) {
                                    f.box[box::DocumentNumber] = "   ";
                                    f.box[box::DocumentDate] = "x";
                                },
                                "Δεν έχετε ορίσει τον αριθμό του παραστατικού", "Προσοχή", MsgIcon::Critical},
                      CheckCase{"WrongDate",
                                [](PurchaseForm& f) {
                                    f.box[box::DocumentDate] = "32/01/2025";
                                    f.box[box::DiscountValue] = "x";
                                },
                                "Η ημερομηνία του δελτίου είναι λάθος", "Προσοχή στην ημερομηνία",
                                MsgIcon::Information},
                      CheckCase{"DiscountNoNumber",
                                [](PurchaseForm& f) {
                                    f.box[box::DiscountValue] = "1,2,3";
                                    f.box[box::RetailPrice] = "x";
                                },
                                "Η αξία της έκπτωσης δεν είναι σωστή", "Προσοχή", MsgIcon::Exclamation},
                      CheckCase{"RetailOnlyBlanks",
                                [](PurchaseForm& f) {
                                    // A single blank is refused as no number, whereas a box left
                                    // quite empty is rewritten as 0 and gets past this step.
                                    f.box[box::RetailPrice] = " ";
                                    f.box[box::LineValue] = "x";
                                },
                                "Η λιανική τιμή δεν είναι σωστή", "Προσοχή", MsgIcon::Exclamation},
                      CheckCase{"LineValueNoNumber",
                                [](PurchaseForm& f) {
                                    f.box[box::LineValue] = "x";
                                    f.box[box::UnitValue] = "x";
                                },
                                "Η αξία τιμολογίου δεν είναι σωστή", "Προσοχή", MsgIcon::Exclamation},
                      CheckCase{"UnitValueNoNumber",
                                [](PurchaseForm& f) {
                                    f.box[box::UnitValue] = "x";
                                    // 0,50 is a number, so the discount's own step lets it
                                    // through. It can be compared with the value per piece only
                                    // after that value has proved to be a number.
                                    f.box[box::DiscountValue] = "0,50";
                                },
                                "Η αξία του τεμαχίου δεν είναι σωστή", "Προσοχή", MsgIcon::Exclamation},
                      CheckCase{"DiscountAboveUnitValue",
                                [](PurchaseForm& f) {
                                    // Both amounts are numbers and pass their own steps; what
                                    // fails is their relation, as 0,50 off a piece worth 0,30
                                    // would leave -0,20.
                                    f.box[box::UnitValue] = "0,30";
                                    f.box[box::DiscountValue] = "0,50";
                                    f.vatPosition = 5;
                                },
                                items::kDiscountAboveValue, "Προσοχή", MsgIcon::Exclamation},
                      CheckCase{"VatOfOtherDepartment",
                                [](PurchaseForm& f) {
                                    // This is a position in the VAT list, not a VAT code: position
                                    // 5 carries code 6, that of department 2, while the entry
                                    // names department 1 with code 3.
                                    f.vatPosition = 5;
                                    laterFaults(f);
                                },
                                "To ΦΠΑ δεν ταιριάζει με το ΦΠΑ στην κατηγορία της ταμειακής μηχανής", "Προσοχή",
                                MsgIcon::Information},
                      CheckCase{"NoCategory", [](PurchaseForm& f) { laterFaults(f); },
                                "Δεν έχετε ορίσει την κατηγορία του προϊόντος", "Προσοχή στη κατηγορία",
                                MsgIcon::Information}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ItemsTest, EntryWithoutProductBarcodeIsSavedAfterWarning)
{
    PurchaseForm f = validEntry();
    f.box[box::Barcode] = "";
    // The return value decides, not the presence of a message: here the check speaks and still
    // lets the entry through.
    EXPECT_TRUE(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text, "Δεν έχετε ορίσει το κωδικό Barcode.");
}

TEST_F(ItemsTest, EmptyAmountsBecomeZeroAndStayAfterRefusal)
{
    PurchaseForm f = validEntry();
    f.box[box::DiscountValue] = f.box[box::RetailPrice] = f.box[box::UnitValue] = "";
    // Stops the check after the discount and the retail price have had their turn and before the
    // value per piece has, so the form shows how far the rewriting got.
    f.box[box::LineValue] = "x";
    EXPECT_FALSE(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_));
    EXPECT_EQ(f.box[box::DiscountValue], "0");
    EXPECT_EQ(f.box[box::RetailPrice], "0");
    EXPECT_EQ(f.box[box::UnitValue], ""); // after the refusing step: untouched

    f = validEntry();
    f.box[box::DocumentNumber] = "";
    // An empty document number is rewritten as 0 and refused in the same call, unlike the empty
    // amounts above, which go on as 0.
    EXPECT_FALSE(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_));
    EXPECT_EQ(f.box[box::DocumentNumber], "0");
}

TEST_F(ItemsTest, PercentInCodeIsAcceptedForPrivilegedUser)
{
    context_.rights.maySeeHiddenKeys = true;
    PurchaseForm f = validEntry();
    f.box[box::Code] = "A%1";
    EXPECT_TRUE(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_));
}

TEST_F(ItemsTest, StepsThatCannotRunRaiseErrors)
{
    PurchaseForm f = validEntry();
    // An empty quantity is not taken as 0 as the amounts are: it throws, where 0,4 gets a message.
    f.box[box::Pieces] = "";
    EXPECT_THROW(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_), regional::VbError);
    // A new form is needed: with the quantity still empty, VbError would come before the
    // department is looked at.
    f = validEntry();
    f.department.reset();
    EXPECT_THROW(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_), items::ItemsFault);
    f = validEntry();
    f.department = 30; // not a department of the store
    EXPECT_THROW(items::CheckPurchaseEntry(db(), context_.storeCode, context_.rights, f, messages_), items::ItemsFault);
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ItemsTest, ComparisonWithCatalogueRow)
{
    // Repeats the description, VAT code and department of validEntry(), so the first comparison
    // has nothing to ask.
    items::CatalogueRow row;
    row.description = "ΤΕΤΡΑΔΙΟ";
    row.vatCode = 3;
    row.department = 1;
    PurchaseForm f = validEntry();
    EXPECT_TRUE(items::CompareWithCatalogueRow(row, f, messages_));
    EXPECT_TRUE(messages_.shown.empty());

    f.box[box::Description] = "Τετραδιο"; // letter case counts
    EXPECT_FALSE(items::CompareWithCatalogueRow(row, f, messages_));
    EXPECT_EQ(messages_.last().text, "Δεν ταιριάζει η  καταχωρημένη περιγραφή με τον κωδικό του είδους");

    // VAT asked first; No ends it without the department question.
    f = validEntry();
    f.vatPosition = 5;
    f.department = 2;
    messages_.shown.clear();
    // VAT (code 6 against 3) and department (2 against 1) both differ, so a single message proves
    // that the No ended the comparison.
    messages_.answers = {MsgResult::No};
    EXPECT_FALSE(items::CompareWithCatalogueRow(row, f, messages_));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.last().text,
              "Η κατηγορία του ΦΠΑ είναι διαφορετική με την πρώτη καταχώρηση\r Να γίνει η μεταβολή;");
    EXPECT_EQ(messages_.last().buttons, MsgButtons::YesNo);

    messages_.shown.clear();
    // The form is used again with both differences still in it, so two answers are needed, VAT
    // first and department second.
    messages_.answers = {MsgResult::Yes, MsgResult::Yes};
    EXPECT_TRUE(items::CompareWithCatalogueRow(row, f, messages_));
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.last().title, "Προσοχή στην κατηγορία του προϊόντος");
}

TEST_F(ItemsTest, DocumentKeyCheck)
{
    struct Case {
        const char* supplier;
        const char* date;
        const char* number;
        const char* message; // nullptr: passes
    };
    // Texts are compared whole, so the blank that opens the third message counts. The last case
    // shows that 0 is accepted as a document number where blanks are not.
    for (const Case& c : {Case{"", "13/12/2026", "1", "Δεν έχετε ορίσει το προμηθευτή"},
                          Case{"ΑΛΦΑ", "32/01/2025", "1", "Η ημερομηνία είναι λάθος"},
                          Case{"ΑΛΦΑ", "13/12/2026", "  ", " Δεν έχετε ορίσει τον αριθμό του παραστατικού"},
                          Case{"ΑΛΦΑ", "13/12/2026", "0", nullptr}}) {
        PurchaseForm f = validEntry();
        // The supplier's key from validEntry() stays set, so the refusal depends on the name
        // alone.
        f.supplierName = c.supplier;
        f.box[box::DocumentDate] = c.date;
        f.box[box::DocumentNumber] = c.number;
        messages_.shown.clear();
        EXPECT_EQ(items::CheckDocumentKey(f, messages_), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(messages_.shown.size(), 1u);
            EXPECT_EQ(messages_.last().text, c.message);
        }
    }
}

} // namespace
} // namespace kiostra::test
