#pragma once
// The items window: catalogue search, entry of purchase lines of supplier documents, the
// item's purchases and the document's entries with its totals. The work is done by the
// functions of ItemsArithmetic, PurchaseChecks, PurchaseOperations, SupplierDocument and
// ItemsCatalogue; the window copies its controls into a PurchaseForm and back.
#include "items/ItemsArithmetic.h"
#include "widgets/BusyGuard.h"
#include "widgets/KeptKeys.h"
#include "items/ItemsCatalogue.h"
#include "items/ItemsForm.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QTimer;

namespace kiostra {
class Database;
class Messages;
class PagedListModel;
} // namespace kiostra

namespace kiostra::items {

// Buttons Command1(0) .. Command1(8), named for their actions.
namespace cmd {
inline constexpr int Insert = 0, Change = 1, Delete = 2, Leave = 3, CheckDocument = 4, NewEntry = 5,
                     OverwriteTotals = 6, ProfitFromRetailPrice = 7, ChangeCodes = 8;
inline constexpr int Count = 9;
} // namespace cmd
// Combo1(0) .. Combo1(2).
namespace combo {
inline constexpr int Vat = 0, Department = 1, Supplier = 2;
inline constexpr int Count = 3;
} // namespace combo
// Check1(0) .. Check1(5).
namespace tick {
inline constexpr int WithStockOnly = 0, WatchMinimum = 1, Press = 2, PressOnly = 3, NotReturned = 4, PaidCash = 5;
inline constexpr int Count = 6;
} // namespace tick
// DBList1(0) .. DBList1(2).
namespace dblist {
inline constexpr int Catalogue = 0, Purchases = 1, DocumentEntries = 2;
inline constexpr int Count = 3;
} // namespace dblist
// Text2(0) and Text2(1): the document's value and VAT.
namespace total {
inline constexpr int Value = 0, Vat = 1;
inline constexpr int Count = 2;
} // namespace total

inline constexpr const char* kActionFailed = "Η ενέργεια δεν ολοκληρώθηκε. Η βάση δεδομένων απάντησε:";

class ItemsWindow : public QDialog {
    Q_OBJECT
public:
    ItemsWindow(const WindowContext& context, Messages& messages, QWidget* parent = nullptr);
    ~ItemsWindow() override;

    bool isBusy() const { return busy_.busy(); }
    Database* database() const { return db_.get(); }
    QLineEdit* text1(int index) const { return text1_[size_t(index)]; }
    QPushButton* command(int index) const { return command_[size_t(index)]; }
    // DBList1(1) and DBList1(2); DBList1(0), the catalogue, is catalogue().
    QListWidget* list(int index) const { return list_[size_t(index)]; }
    QListView* catalogue() const { return catalogue_; }
    PagedListModel* catalogueModel() const { return catalogueModel_; }
    const std::optional<LoadedPurchase>& loaded() const { return loaded_; }

    // The entry as plain values, and back.
    PurchaseForm form() const;
    void showForm(const PurchaseForm& form);

    // Actions (the buttons Command1(0) .. Command1(8) and the lists call these).
    void insertPurchase();
    void changePurchase();
    void deletePurchase();
    void leave();
    void checkDocument();
    void newEntry();
    void overwriteTotals();
    void profitFromRetailPrice();
    void changeCodes();
    void pickFromList(int index, int row);
    void clearItemsForm();
    void resetAfterSave();
    void searchCatalogue(int index);
    void refreshDocumentEntries();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Runs an action while the window is busy: a second click meanwhile is dropped, and the keys
    // typed meanwhile are kept for the form the action leaves.
    void runAction(const std::function<void(Messages&)>& body);
    // The same for an action that may leave the form as it was (a refused line): false drops the
    // keys typed meanwhile.
    void runFormAction(const std::function<bool(Messages&)>& body);
    void build();
    void watchKeys();
    void initItemsWindow();
    void searchChanged(int index);
    void searchTick();
    void catalogueFailed(const std::exception& e);
    void requeryCatalogue();
    void leaveBox(int index);
    void finishTyping();
    void pickInto(int index, int row);
    bool safely(const std::function<void()>& work);
    void listPurchases(const std::string& code);
    void showStock(const std::string& code, bool plainMinimum);
    void emptyPurchasesList();
    void fillFromPurchase(int64_t aa);
    void selectData(QComboBox* combo, qint64 value);

    // A message of an action drops the keys typed while it runs.
    KeptKeysMessages messages_;
    const WindowContext& context_;
    std::unique_ptr<Database> db_;
    std::array<QLineEdit*, box::Count> text1_{};
    std::array<QLineEdit*, total::Count> text2_{};
    std::array<QComboBox*, combo::Count> combo1_{};
    QComboBox* combo2_ = nullptr;
    std::array<QCheckBox*, tick::Count> check1_{};
    std::array<QListWidget*, dblist::Count> list_{}; // no catalogue entry: the catalogue is a paged view
    QListView* catalogue_ = nullptr;                 // DBList1(0)
    PagedListModel* catalogueModel_ = nullptr;
    std::optional<CatalogueEntry> lastCatalogueRow_; // the reader's memory of the row before
    std::array<QPushButton*, cmd::Count> command_{};
    QLabel* vatLabel_ = nullptr;     // Label2(38)
    QLabel* totalPieces_ = nullptr;  // Label1(24)
    QLabel* totalWithVat_ = nullptr; // Label1(0)
    QTimer* timer_ = nullptr;        // Timer1(0)
    Hourglass busy_{this};
    bool searched_ = false;
    int searchCountdown_ = 0;
    int pendingSearchBox_ = 0;
    QString rememberedVat_;
    std::array<QString, 2> rememberedTotals_;
    std::array<QString, box::Count> enteredText_; // each Text1 box as the focus entered it
    std::optional<LoadedPurchase> loaded_;
    PriceWork work_;
};

// The items window of the main menu's "Κατάλογος ειδών", modeless; nothing (after the message)
// when the store cannot be read.
std::unique_ptr<ItemsWindow> MakeItemsWindow(const WindowContext& context, Messages& messages,
                                             QWidget* parent = nullptr);

} // namespace kiostra::items
