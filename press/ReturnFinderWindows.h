#pragma once
// The finders of the returns window: the issue-code builder `Entypo1`, the three received-issue
// finders `Entypo1_1` (description and title), `Entypo1_2` (issue code), `Entypo1_3` (title)
// and the returnable-item finder `EyrethrioApostolhs`. Each is shown modally by the returns
// window, writes its choice through a callback and hides, staying loaded for its next use.
#include "press/ReturnFinders.h"
#include "widgets/ListFinder.h"

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;

namespace kiostra {
class Database;
class Messages;
class PagedListModel;
class WindowKeys;
} // namespace kiostra

namespace kiostra::press {

// The boxes and the keys every returns finder shares.
class PressFinderBase : public ListFinderDialog {
    Q_OBJECT
public:
    PressFinderBase(Database& db, Messages& messages, QWidget* parent);
    // Selects row `row` of the list (tests and the keyboard).
    void selectRow(int row);
    int selectedRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QListView* buildList(QWidget* parent);
    WindowKeys* keys_ = nullptr;
    QLineEdit* addBox(const char* name, int maxLength);
    // Runs the query into the list; `read` makes the shown text of a row and keeps the row.
    void fill(const FinderQuery& query, const std::function<QString(const Statement&)>& read);
    // Enter on the list; the default takes the selected row.
    void listEnter() override { takeSelected(); }
    virtual void takeSelected() = 0;
    // A box received the focus.
    virtual void boxFocused(QLineEdit* box);
    void reportSearchError(const std::exception& e);
};

// The finders' boxes (Text1(n)), for the returns window that seeds them.
namespace codeBuilderBox {
inline constexpr int Title = 0, Date = 1, Final = 2, Code = 3;
}
// Search: the issue, the issue code or the title, by the finder's kind; Title only by description.
namespace issueFinderBox {
inline constexpr int Search = 0, Title = 1;
}
namespace returnableBox {
inline constexpr int Code = 0, Title = 1, IssueCode = 2;
inline constexpr int Count = 3;
} // namespace returnableBox

// `Entypo1`: builds "xxxx-DDMMYYYY[-z]" from a publication, a date and a final character.
class IssueCodeBuilder : public PressFinderBase {
    Q_OBJECT
public:
    IssueCodeBuilder(Database& db, Messages& messages, QWidget* parent = nullptr);
    QLineEdit* box(int i) const; // Text1(i), i a codeBuilderBox
    const std::vector<PublicationEntry>& entries() const { return entries_; }

    std::function<void()> onActivate;                // empties the returns window's boxes
    std::function<void(const std::string&)> onBuilt; // the code built

    void activate();
    void search();
    void clickRow(int row);
    void buildCode(); // Enter in the final-character box

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void listEnter() override;
    void takeSelected() override;

private:
    QLineEdit* title_ = nullptr;
    QLineEdit* date_ = nullptr;
    QLineEdit* final_ = nullptr;
    QLineEdit* code_ = nullptr;
    std::vector<PublicationEntry> entries_;
};

// `Entypo1_1`, `Entypo1_2`, `Entypo1_3`.
class ReceivedIssueFinder : public PressFinderBase {
    Q_OBJECT
public:
    ReceivedIssueFinder(IssueFinderKind kind, Database& db, Messages& messages, QWidget* parent = nullptr);
    IssueFinderKind kind() const { return kind_; }
    QLineEdit* box(int i) const; // Text1(i), i an issueFinderBox; Title only in Entypo1_1
    const std::vector<IssueEntry>& entries() const { return entries_; }

    std::function<void()> onActivate; // empties the returns window's boxes
    std::function<void(const IssueEntry&)> onChosen;

    // Every showing.
    void activate();
    // FilterReceivedIssues of Entypo1_1, the search of the others.
    void search();

protected:
    void takeSelected() override;
    void boxFocused(QLineEdit* box) override;

private:
    void boxChanged(QLineEdit* box);
    IssueFinderKind kind_;
    std::vector<QLineEdit*> boxes_;
    std::vector<IssueEntry> entries_;
};

// `EyrethrioApostolhs`.
class ReturnableItemFinder : public PressFinderBase {
    Q_OBJECT
public:
    ReturnableItemFinder(Database& db, Messages& messages, QWidget* parent = nullptr);
    QLineEdit* box(int i) const; // Text1(i), i a returnableBox
    QCheckBox* notReturned() const { return check_; }
    const std::vector<ReturnableEntry>& entries() const { return entries_; }

    std::function<void(const ReturnableEntry&)> onChosen; // writes into the returns window
    std::function<void()> onEscape;                       // empties the returns window's boxes

    void activate();
    void search();
    void clickRow(int row);

protected:
    void takeSelected() override;

private:
    std::vector<QLineEdit*> boxes_;
    QCheckBox* check_ = nullptr;
    std::vector<ReturnableEntry> entries_;
};

} // namespace kiostra::press
