#pragma once
// Change of issued documents: the search of stored documents, the copy of one into the sales
// session (`LoadDocumentForChange`) and the search window `AnazhthsParastatikvn`. The change
// itself is stored by the session's issue, which retires the old document and stores the new
// one in one transaction.
#include "sales/SalesSession.h"
#include "sales/SalesStore.h"
#include "widgets/BusyGuard.h"

#include <QDate>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::sales {

// Date boxes Text1(0), Text1(1) and buttons Command1(0) .. Command1(2) of the document search.
namespace searchDate {
inline constexpr int From = 0, To = 1;
inline constexpr int Count = 2;
} // namespace searchDate
namespace searchCmd {
inline constexpr int Choose = 0, Leave = 1, Search = 2;
inline constexpr int Count = 3;
} // namespace searchCmd

// Copies the live document `aa` into the session: type, series, number, date, time, customer,
// receipt name, drachma equivalent, movement texts, payment mode, its live lines into the
// grid, and its euro rate into the session's context. Everything is read first; any error (the document
// gone or retired, a read failing) refuses the change: the session is cleared (no document
// to change), the rate is put back, the message is shown and the result is false. A partial
// copy never stays.
bool LoadDocumentForChange(Database& db, SalesSession& session, Messages& messages, int64_t aa);

inline constexpr const char* kLoadRefused =
    "Το παραστατικό δεν μπορεί να φορτωθεί για μεταβολή. Η μεταβολή δεν θα γίνει.";

// The grid headings and widths (twips) a loaded document is shown with.
struct GridHeading {
    int column;
    const char* text;
    int widthTwips;
};
const std::vector<GridHeading>& ChangeGridHeadings();
// Applies them to the sales window's grid widget.
void ApplyChangeGridHeadings(QTableWidget* grid);

class DocumentSearchWindow : public QDialog {
    Q_OBJECT
public:
    DocumentSearchWindow(Database& db, SalesSession& session, Messages& messages, QWidget* parent = nullptr);

    void runSearch();           // Command1(2)
    void entryClicked(int row); // a click on a list entry
    void choose();              // Command1(0), F10
    void leave();               // Command1(1), F12, Esc
    const std::vector<DocumentListEntry>& results() const { return results_; }
    // The document the cashier chose for a change, once the window has closed; none after a
    // Leave or when it was closed without Choose.
    std::optional<int64_t> chosenDocument() const { return chosen_; }
    // Called after every load, so that the sales window shows what was copied.
    std::function<void()> loaded;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void dateLeft(int i);

    Database& db_;
    SalesSession& session_;
    Messages& messages_;
    std::array<QLineEdit*, searchDate::Count> dates_{};
    QComboBox* customer_ = nullptr;
    QListWidget* list_ = nullptr;
    std::array<QPushButton*, searchCmd::Count> buttons_{};
    std::vector<DocumentListEntry> results_;
    std::optional<int64_t> chosen_;
    Hourglass hourglass_;
};

// The sales window's search button: leaves change mode, shows the search window modally, and
// afterwards either enters change mode with the chosen document (totals recomputed, the issue
// caption of a change) or clears the session. `refresh` redraws the sales window after each
// load; `focusNext` gives the focus back to where the cashier types next once the session is
// settled, before the pending events that waited are processed (twice). Returns the chosen
// document.
std::optional<int64_t> OpenDocumentSearch(Database& db, SalesSession& session, Messages& messages,
                                          QWidget* parent = nullptr, std::function<void()> refresh = {},
                                          const std::function<void()>& focusNext = {});

} // namespace kiostra::sales
