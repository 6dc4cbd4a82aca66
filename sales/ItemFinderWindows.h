#pragma once
// The windows of the two item finders: the code finder `EyrethrioEidvnTimologioy` and the
// description finder `EyrethrioEidvnTimologioy1`, and the pair the sales window keeps.
#include "sales/ItemFinder.h"
#include "widgets/ListFinder.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListView;
class QTimer;

namespace kiostra {
class Database;
class Messages;
class PagedListModel;
} // namespace kiostra

namespace kiostra::sales {

// What both finders share beyond the list: the timer of the search delay, the keys.
class FinderWindowBase : public ListFinderDialog {
    Q_OBJECT
public:
    FinderWindowBase(Database& db, Messages& messages, FinderKind kind, QWidget* parent);
    // The entries the list has read so far (a page at a time as it scrolls).
    const std::vector<FinderEntry>& entries() const { return entries_; }
    // True when the search has been read to its end.
    bool complete() const;
    const SearchDelay& delay() const { return delay_; }
    // The choice of the entry selected in the list (double click, Enter in the list).
    void takeSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void listEnter() override { takeSelected(); }
    void boxChanged(int box); // the search delay
    virtual void search(int box) = 0;
    virtual bool fieldEventsOn() const = 0;
    // Runs the search into the list, which reads its first page now and the rest on scrolling,
    // under the wait pointer; a failing search leaves the list empty and is reported. The same
    // search again (the delay's tick after the first showing, the description box's focus) keeps
    // the row the list shows.
    void fill(const std::function<FinderQuery()>& makeQuery, FinderEntry (*read)(const Statement&));
    void emptyList();
    void take(const FinderEntry& entry);
    // Writes the choice into the line through `chosen_` and hides.
    void choose(const std::function<FinderChoice()>& makeChoice);
    void focusListWhenFilled();
    QListView* buildList(QWidget* parent);

    FinderKind kind_;
    int row_ = 0;
    ItemChosen chosen_;
    std::vector<FinderEntry> entries_; // one per row of the list
    QTimer* timer_ = nullptr;
    SearchDelay delay_;

private:
    std::optional<FinderQuery> listed_; // the search the list shows
};

// Boxes Text1(0) .. Text1(2) of the code finder.
namespace finderBox {
inline constexpr int Code = 0, Description = 1, Issue = 2;
inline constexpr int Count = 3;
} // namespace finderBox

class CodeFinderWindow : public FinderWindowBase {
    Q_OBJECT
public:
    CodeFinderWindow(Database& db, Messages& messages, QWidget* parent = nullptr);
    // Every showing: seeds the boxes, searches box 0 at once; with the single-hit tick and one
    // item found, takes it and returns true (the finder is then not shown).
    bool activate(const FinderSeed& seed, int row, ItemChosen chosen);
    void search(int box) override; // SearchItemsByCode
    QLineEdit* box(int i) const { return boxes_[size_t(i)]; }
    QCheckBox* singleHit() const { return singleHit_; }

protected:
    bool fieldEventsOn() const override { return fieldEvents_; }

private:
    std::array<QLineEdit*, finderBox::Count> boxes_{};
    QCheckBox* singleHit_ = nullptr;
    bool fieldEvents_ = true;
};

class DescriptionFinderWindow : public FinderWindowBase {
    Q_OBJECT
public:
    DescriptionFinderWindow(Database& db, Messages& messages, QWidget* parent = nullptr);
    void activate(const FinderSeed& seed, int row, ItemChosen chosen);
    void search(int box) override; // SearchItemsByDescription
    QLineEdit* box() const { return box_; }
    QCheckBox* zeroStock() const { return zeroStock_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool fieldEventsOn() const override;

private:
    QLineEdit* box_ = nullptr;
    QCheckBox* zeroStock_ = nullptr;
};

// The two finders of one sales window: loaded on first use, kept hidden between uses,
// unloaded with the sales window.
class ItemFinders {
public:
    ItemFinders(Database& db, Messages& messages, QWidget* parent = nullptr);
    ~ItemFinders();
    // Seeds the finder from the grid line, shows it modally, and hands its choice to `chosen`.
    // The keys typed as it closes stay pending: run here, inside the grid's edit that opened
    // it, they would reach the cell's editor as it closes. The grid delivers them once it shows
    // the line and has the focus again.
    void run(FinderKind kind, SalesGrid& grid, int row, const ItemChosen& chosen);
    CodeFinderWindow& codeFinder();
    DescriptionFinderWindow& descriptionFinder();

private:
    Database& db_;
    Messages& messages_;
    QWidget* parent_;
    std::unique_ptr<CodeFinderWindow> code_;
    std::unique_ptr<DescriptionFinderWindow> description_;
};

// Makes the finders the session's finder. Each choice goes to `chosen`, by default written
// into the session's grid (ApplyFinderChoice).
void InstallItemFinders(SalesSession& session, ItemFinders& finders, ItemChosen chosen = {});

} // namespace kiostra::sales
