/*
 * Runs the two item finders from grid line to choice. ItemFinders::run seeds a window with the
 * texts taken from the line, activate fills its boxes and searches at once, and exec keeps the
 * window up until it hides. Typing goes through boxChanged to the search delay, whose timer later
 * calls search; fill then reads the query page by page into the model and entries_, which must
 * stay in step row for row. An entry taken goes through choose, which hands the result to chosen_
 * before hiding. busy_ keeps a second search or choice from starting meanwhile.
 */
#include "sales/ItemFinderWindows.h"

#include "common/PagedListModel.h"
#include "common/Procs.h"
#include "common/SharedState.h"
#include "common/StoreSettings.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "widgets/WindowHelpers.h"
#include "widgets/BusyGuard.h"
#include "widgets/KeptKeys.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

namespace kiostra::sales {

namespace {

constexpr const char* kSearchFailed = "Η αναζήτηση των ειδών απέτυχε.";

} // namespace

// ---- Shared part ---------------------------------------------------------------------------

FinderWindowBase::FinderWindowBase(Database& db, Messages& messages, FinderKind kind, QWidget* parent)
        : ListFinderDialog(db, messages, parent, Qt::CustomizeWindowHint), kind_(kind)
{
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1_0");
    timer_->setInterval(SearchDelay::kDesignedTickMs);
    // Timeouts are delivered by the event loop, not by start(), so search, pure virtual here, is
    // not called from this constructor. The timer stops before the search, and the next change or
    // focus starts it again.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (auto box = delay_.tick()) {
            timer_->stop();
            search(*box);
        }
    });
    timer_->start();
    KeepSizeWhenShown(this);
    SetUpControls(this);
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    // Hiding a QDialog also ends its exec(), so Escape returns control to ItemFinders::run without
    // a choice and keeps the window for the next use.
    keys->onEscape = [this] { hide(); };
}

QListView* FinderWindowBase::buildList(QWidget* parent)
{
    return ListFinderDialog::buildList(
        parent, 9.75, [this] { takeSelected(); },
        [this](const std::exception& e) {
            messages_.show(std::string(kSearchFailed) + "\r" + e.what(), kDefaultTitle, MsgIcon::Critical);
        });
}

void FinderWindowBase::boxChanged(int box)
{
    // Texts set while field events are off, and changes during a running search or choice, do not
    // arm the delay.
    if (busy_ || !fieldEventsOn())
        return;
    // The period is read after changed() has updated the delay. Starting a QTimer that already
    // runs restarts it, so the wait counts anew.
    if (delay_.changed(box))
        timer_->start(delay_.intervalMs);
}

void FinderWindowBase::fill(const std::function<FinderQuery()>& makeQuery, FinderEntry (*read)(const Statement&))
{
    // Sets busy_ for the length of the read, which makes search, boxChanged and takeSelected
    // return at once if they are entered meanwhile.
    HourglassScope busy(busy_);
    try {
        const FinderQuery query = makeQuery();
        // The shown row must be asked for before emptyList clears the list and listed_. A
        // different query gives nullopt, and the list then starts at its top.
        const std::optional<ShownRow> shown = listed_ == query ? shownRow() : std::nullopt;
        emptyList();
        // The callback is kept for the pages read on scrolling, after fill has returned, so it
        // holds the function pointer by value and nothing local to fill.
        model_->setQuery(db_, query.sql, query.params,
                         [this, read](Statement& st) -> std::optional<PagedListModel::Row> {
                             entries_.push_back(read(st));
                             // The row carries the index of the entry just added: the third entry
                             // makes the size 3 and the index 2.
                             return PagedListModel::Row{qs(entries_.back().text), int(entries_.size()) - 1};
                         });
        // Set once the first page has been read, so a failed search is not taken for the one on
        // show and the same texts start afresh next time.
        listed_ = query;
        if (shown)
            showAgain(*shown);
    } catch (const std::exception& e) {
        emptyList();
        // The wait pointer ends before the message, which waits for the user.
        busy.end();
        messages_.show(std::string(kSearchFailed) + "\r" + e.what(), kDefaultTitle, MsgIcon::Critical);
    }
}

void FinderWindowBase::emptyList()
{
    // Model, entries and listed_ are cleared together: rows index entries_, and a listed_ left
    // behind would make fill try to restore a row of an empty list.
    model_->clear();
    entries_.clear();
    listed_.reset();
}

bool FinderWindowBase::complete() const
{
    return model_->complete();
}

void FinderWindowBase::focusListWhenFilled()
{
    // With nothing found the focus stays where it is, so the user can go on typing.
    if (!entries_.empty())
        list_->setFocus();
}

void FinderWindowBase::take(const FinderEntry& entry)
{
    // ChoiceOf may read the database, so it is passed on as a function and runs inside the try and
    // the wait pointer of choose.
    choose([&] { return ChoiceOf(db_, kind_, row_, entry); });
}

void FinderWindowBase::choose(const std::function<FinderChoice()>& makeChoice)
{
    HourglassScope busy(busy_);
    FinderChoice choice;
    try {
        choice = makeChoice();
    } catch (const std::exception& e) {
        busy.end();
        messages_.show(std::string(kSearchFailed) + "\r" + e.what(), kDefaultTitle, MsgIcon::Critical);
        // After a failure the line is not written and the window is not hidden, so another entry
        // can be taken.
        return;
    }
    // The choice is delivered before hide() ends exec(), so the grid line is already written when
    // ItemFinders::run returns.
    if (chosen_)
        chosen_(choice);
    hide();
}

void FinderWindowBase::takeSelected()
{
    if (busy_ || entries_.empty())
        return;
    // Without a selected entry there is nothing to take: the finder stays open.
    const QModelIndex current = list_->selectionModel()->currentIndex();
    // A list can have a current row that is not selected, so both are checked.
    if (!current.isValid() || !list_->selectionModel()->isSelected(current))
        return;
    if (size_t(current.row()) >= entries_.size())
        return;
    // Row numbers serve as indexes because fill adds one entry for each row, in the same order.
    take(entries_[size_t(current.row())]);
}

bool FinderWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            SelectOnEntry(box);
    // A key handled for the list stops here. The focus event above is not consumed, so the box
    // still receives it.
    if (finderListKey(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---- Code finder ---------------------------------------------------------------------------

CodeFinderWindow::CodeFinderWindow(Database& db, Messages& messages, QWidget* parent)
        : FinderWindowBase(db, messages, FinderKind::ByCode, parent)
{
    setObjectName("EyrethrioEidvnTimologioy");
    setWindowTitle(qs(iniCaption("EyrethrioEidvn", "Caption", "Ευρετήριο ειδών")));
    auto* frame = new QGroupBox("Αναζήτηση με", this);
    frame->setObjectName("Frame1_0");
    auto* grid = new QGridLayout(frame);
    const char* labels[] = {"&1.Κωδικό ή Barcode", " &2. περιγραφή", "&3. Τεύχος"};
    const int lengths[] = {15, 25, 25};
    for (int i = 0; i < finderBox::Count; ++i) {
        auto* b = new QLineEdit(frame);
        b->setObjectName(QString("Text1_%1").arg(i));
        b->setMaxLength(lengths[i]);
        if (i == finderBox::Code)
            b->setAlignment(Qt::AlignRight);
        auto* l = new QLabel(labels[i], frame);
        l->setBuddy(b);
        grid->addWidget(l, i, 0);
        grid->addWidget(b, i, 1);
        boxes_[size_t(i)] = b;
        b->installEventFilter(this);
        TakesNoScan(b); // a person searches here; a scan is for the receipt, not the search
        // The index is captured by value, so each box reports its own number after the loop has
        // moved on.
        connect(b, &QLineEdit::textChanged, this, [this, i] { boxChanged(i); });
    }
    auto* listLabel = new QLabel("&4. Αρχείο ειδών", this);
    buildList(this);
    // The buddy is set after buildList because list_ does not exist before it; the label's
    // mnemonic then moves the focus to the list.
    listLabel->setBuddy(list_);
    singleHit_ = new QCheckBox("Αν υπάρχει μόνο ένα είδος στη λίστα επέλεξε το αυτόματα", this);
    singleHit_->setObjectName("Check2_0");
    singleHit_->setChecked(storesettings::readAutoPickSingleItem());
    // clicked comes from a user's click and not from setChecked, so loading the stored setting
    // does not write it back.
    connect(singleHit_, &QCheckBox::clicked, this, [this] {
        // The decimal text of the tick's state.
        settings::save(reg::Kiostra, reg::AytomathEpiloghEidoys, reg::Epilogh_eidoys,
                       singleHit_->isChecked() ? "1" : "0");
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(listLabel);
    layout->addWidget(list_);
    layout->addWidget(singleHit_);
    resize(560, 420);
    PlaceFormWhenShown(this, 7515, 1050);
}

bool CodeFinderWindow::activate(const FinderSeed& seed, int row, ItemChosen chosen)
{
    row_ = row;
    chosen_ = std::move(chosen);
    emptyList(); // a new showing starts from the first row, whatever the last one chose
    // Seeding three boxes would otherwise arm the delay through textChanged. The flag must be back
    // on before search, which returns at once while it is off.
    fieldEvents_ = false;
    boxes_[finderBox::Code]->setText(qs(seed.code));
    boxes_[finderBox::Description]->setText(qs(seed.description));
    boxes_[finderBox::Issue]->setText(qs(seed.issue));
    fieldEvents_ = true;
    // Drops a search still pending from an earlier showing, since the one below runs directly.
    delay_.countdown = 0;
    search(finderBox::Code);
    // The first page is read: one entry and nothing more to read is a single hit.
    if (singleHit_->isChecked() && entries().size() == 1 && complete()) {
        // The choice is written here, before the window has been shown; true tells run to skip
        // exec().
        take(entries().front());
        return true;
    }
    focusListWhenFilled();
    return false;
}

// The box number is not used: the query combines the texts of the three boxes, whichever changed
// last.
void CodeFinderWindow::search(int)
{
    if (!fieldEvents_ || busy_)
        return;
    fill(
        [this] {
            return CodeSearchQuery(CodeSearch{boxes_[finderBox::Code]->text().toStdString(),
                                              boxes_[finderBox::Description]->text().toStdString(),
                                              boxes_[finderBox::Issue]->text().toStdString()});
        },
        ReadCodeEntry);
}

// ---- Description finder --------------------------------------------------------------------

DescriptionFinderWindow::DescriptionFinderWindow(Database& db, Messages& messages, QWidget* parent)
        : FinderWindowBase(db, messages, FinderKind::ByDescription, parent)
{
    setObjectName("EyrethrioEidvnTimologioy1");
    setWindowTitle(qs(iniCaption("EyrethrioEidvnTimologioy", "Caption", "Ευρετήριο ειδών")));
    auto* frame = new QGroupBox("Αναζήτηση με", this);
    frame->setObjectName("Frame1_0");
    auto* row = new QGridLayout(frame);
    box_ = new QLineEdit(frame);
    box_->setObjectName("Text1_0");
    box_->setMaxLength(15);
    auto* label = new QLabel("&1. περιγραφή", frame);
    label->setBuddy(box_);
    row->addWidget(label, 0, 0);
    row->addWidget(box_, 0, 1);
    auto* listLabel = new QLabel("&2. Αρχείο ειδών", this);
    buildList(this);
    listLabel->setBuddy(list_);
    zeroStock_ = new QCheckBox("Και είδη με μηδενική ποσότητα", this);
    zeroStock_->setObjectName("Check1_0");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(listLabel);
    layout->addWidget(list_);
    layout->addWidget(zeroStock_);
    resize(420, 420);
    CentreFormWhenShown(this);
    SetUpControls(this);

    {
        const QuietEvents quiet;
        zeroStock_->setChecked(storesettings::readListZeroStock());
    }
    SetUpperCase(box_);
    box_->installEventFilter(this);
    TakesNoScan(box_); // a person searches here; a scan is for the receipt, not the search
    connect(box_, &QLineEdit::textChanged, this, [this] { boxChanged(0); });
    connect(zeroStock_, &QCheckBox::clicked, this, [this] {
        if (busy_)
            return;
        // The tick counts as a change of the box, so it waits out the same delay; the query reads
        // the tick's state when it runs.
        boxChanged(0);
        storesettings::writeListZeroStock(zeroStock_->isChecked());
    });
}

bool DescriptionFinderWindow::fieldEventsOn() const
{
    // This finder has no flag of its own, so the text set by activate counts as a change while the
    // shared EventsLive is on.
    return EventsLive;
}

void DescriptionFinderWindow::activate(const FinderSeed& seed, int row, ItemChosen chosen)
{
    row_ = row;
    chosen_ = std::move(chosen);
    emptyList(); // a new showing starts from the first row, whatever the last one chose
    box_->setText(qs(seed.description));
    // Setting the text may just have armed two ticks, and search refuses to run while more than
    // one is left. Without this reset the first search would not run here.
    delay_.countdown = 0;
    search(0);
    focusListWhenFilled();
}

void DescriptionFinderWindow::search(int box)
{
    // A search waits while a countdown is under way. The timer's own call comes when the count has
    // reached 0 and passes.
    if (delay_.countdown > 1 || box != 0 || busy_)
        return;
    fill([this] { return DescriptionSearchQuery(box_->text().toStdString(), zeroStock_->isChecked()); },
         ReadDescriptionEntry);
}

bool DescriptionFinderWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_ && event->type() == QEvent::FocusIn) {
        // The search runs again five ticks later.
        delay_.arm(5);
        timer_->start(delay_.intervalMs);
    }
    // The base still gets the event, since it selects the box's text on entry.
    return FinderWindowBase::eventFilter(watched, event);
}

// ---- The pair ------------------------------------------------------------------------------

ItemFinders::ItemFinders(Database& db, Messages& messages, QWidget* parent)
        : db_(db), messages_(messages), parent_(parent)
{}

// If the parent widget owns the windows as Qt children, this object must go first: deleting a
// child detaches it from its parent, while the other order would delete it twice.
ItemFinders::~ItemFinders() = default;

CodeFinderWindow& ItemFinders::codeFinder()
{
    if (!code_)
        code_ = std::make_unique<CodeFinderWindow>(db_, messages_, parent_);
    return *code_;
}

DescriptionFinderWindow& ItemFinders::descriptionFinder()
{
    if (!description_)
        description_ = std::make_unique<DescriptionFinderWindow>(db_, messages_, parent_);
    return *description_;
}

void ItemFinders::run(FinderKind kind, SalesGrid& grid, int row, const ItemChosen& chosen)
{
    // Comes first because taking the seed empties the cell that the choice will fill.
    const FinderSeed seed = TakeFinderSeed(grid, kind, row);
    if (kind == FinderKind::ByCode) {
        auto& w = codeFinder();
        if (w.activate(seed, row, chosen))
            return; // the single hit taken: the code was found after all
        if (seed.codeNotFound)
            Beep();
        // Returns when the window hides, by a choice or by Escape; a choice has reached chosen by
        // then.
        w.exec();
    } else {
        auto& w = descriptionFinder();
        w.activate(seed, row, chosen);
        w.exec();
    }
}

void InstallItemFinders(SalesSession& session, ItemFinders& finders, ItemChosen chosen)
{
    if (!chosen)
        chosen = [&session](const FinderChoice& c) { ApplyFinderChoice(session.grid, c); };
    // The session and the finders are held by reference and must outlive every call of
    // session.finder; chosen is copied into it.
    session.finder = [&session, &finders, chosen](FinderKind kind, int row) {
        finders.run(kind, session.grid, row, chosen);
    };
}

} // namespace kiostra::sales
