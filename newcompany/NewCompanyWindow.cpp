/*
 * Runs the window that makes a new period's store from a chosen one or deletes a store, leaving
 * the file work to the free functions of the same namespace. The list is filled from the program
 * folder, and each row carries an index into the entries kept beside it, so a choice is resolved
 * through that index. Both actions pass through one runner that admits one at a time and turns an
 * escaping exception into a message. A creation works on a thread of its own while a nested event
 * loop keeps the window painting. After a success the list is read again and the boxes are
 * emptied.
 */
#include "newcompany/NewCompanyWindow.h"

#include "common/Procs.h"
#include "platform/Text.h"
#include "widgets/RefusedEntries.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace kiostra::newcompany {

namespace {

// Page counts appear only while copying with a known total: 120 done of 400 puts both numbers
// after the stage name. Otherwise a non-empty detail adds a second line with the rows done so far,
// and with neither the stage name stands alone.
QString progressText(const Progress& p)
{
    QString text = qs(stageText(p.stage));
    if (p.stage == Stage::Copy && p.total > 0)
        text += QString::fromUtf8(": %1 από %2 σελίδες").arg(p.done).arg(p.total);
    else if (!p.detail.empty())
        text += QString::fromUtf8("\n%1: %2 εγγραφές").arg(qs(p.detail)).arg(p.done);
    return text;
}

} // namespace

NewCompanyWindow::NewCompanyWindow(Messages& messages, std::filesystem::path folder, QWidget* parent)
        : QWidget(parent,
                  Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint),
          messages_(messages), folder_(std::move(folder))
{
    setObjectName("Brelvo_kentrikh");
    setWindowTitle(QString::fromUtf8("Άνοιγμα νέας χρήσης"));
    QFont font("Arial", 11);
    setFont(font);

    auto* outer = new QGroupBox(this);
    outer->setObjectName("Frame1_0");

    auto* listFrame = new QGroupBox(QString::fromUtf8("Διαθέσιμες εταιρείες"), outer);
    listFrame->setObjectName("Frame1_1");
    list_ = new QListWidget(listFrame);
    list_->setObjectName("List1_0");
    list_->setFont(QFont("DejaVu Sans Mono", 11));
    list_->setMinimumSize(260, 230);
    // A file that is no store is named with its reason, which is read whole without scrolling.
    WrapEntriesInWidth(list_);
    auto* listLayout = new QVBoxLayout(listFrame);
    listLayout->addWidget(list_);
    // The list has the focus when the window opens: its first Up or Down chooses a company.
    ChooseWithKeys(list_);

    auto* detailFrame = new QGroupBox(QString::fromUtf8("Στοιχεία νέας χρήσης"), outer);
    detailFrame->setObjectName("Frame1_2");
    auto* numberLabel = new QLabel(QString::fromUtf8("Νέος αριθμός εταιρείας"), detailFrame);
    numberLabel->setObjectName("Label1_0");
    number_ = new QLineEdit(detailFrame);
    number_->setObjectName("Text1_0");
    number_->setMaxLength(4);
    SetDigitsOnly(number_);
    // Room for five digits, one more than the field accepts, plus 16 pixels for the frame and
    // margins.
    number_->setFixedWidth(number_->fontMetrics().horizontalAdvance("00000") + 16);
    numberLabel->setBuddy(number_);
    auto* nameLabel = new QLabel(QString::fromUtf8("Περιγραφή εταιρείας"), detailFrame);
    nameLabel->setObjectName("Label1_1");
    name_ = new QLineEdit(detailFrame);
    name_->setObjectName("Text1_1");
    name_->setMaxLength(25);
    // The width is measured with 25 capital deltas, as many letters as the field accepts.
    name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QString(25, QChar(0x0394))) + 16);
    nameLabel->setBuddy(name_);
    zeroStock_ = new QCheckBox(QString::fromUtf8("Να μηδενιστεί και το υπόλοιπο της αποθήκης"), detailFrame);
    zeroStock_->setObjectName("Check1_0");
    zeroStock_->setFont(QFont("Arial", 10));
    create_ = new QPushButton(QString::fromUtf8("Δημιουργία "), detailFrame);
    create_->setObjectName("Command1_0");
    auto* detailLayout = new QVBoxLayout(detailFrame);
    detailLayout->addWidget(numberLabel);
    detailLayout->addWidget(number_);
    detailLayout->addWidget(nameLabel);
    detailLayout->addWidget(name_);
    detailLayout->addWidget(zeroStock_);
    auto* createRow = new QHBoxLayout;
    createRow->addStretch();
    createRow->addWidget(create_);
    detailLayout->addLayout(createRow);
    detailLayout->addStretch();

    delete_ = new QPushButton(QString::fromUtf8("Διαγραφή εταιρείας"), outer);
    delete_->setObjectName("Command1_2");
    exit_ = new QPushButton(QString::fromUtf8("Εξοδος"), outer);
    exit_->setObjectName("Command1_1");
    for (QPushButton* b : {create_, delete_, exit_})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 32);

    auto* grid = new QGridLayout(outer);
    grid->addWidget(listFrame, 0, 0, 2, 1);
    grid->addWidget(detailFrame, 0, 1, 1, 2);
    grid->addWidget(delete_, 1, 1, Qt::AlignBottom);
    grid->addWidget(exit_, 1, 2, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(outer);

    // Focus order, which Tab and Enter follow.
    setTabOrder(list_, number_);
    setTabOrder(number_, name_);
    setTabOrder(name_, zeroStock_);
    setTabOrder(zeroStock_, create_);
    setTabOrder(create_, exit_);
    setTabOrder(exit_, delete_);
    // Enter moves on, as Tab does, and presses a focused button, as Space does.
    auto* keys = new WindowKeys(this, WindowKeys::Seen::InControls);
    for (QWidget* w : std::initializer_list<QWidget*>{list_, number_, name_, zeroStock_, create_, exit_, delete_})
        keys->watch(w);
    keys->onButton = WindowKeys::OnButton::Pressed;
    keys->enterAlone = true;
    for (QPushButton* b : {create_, delete_, exit_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Both actions start through runAction, which holds the hourglass for as long as they run.
    // Calling them directly would lose the guard against a second action and the catching of
    // exceptions.
    connect(create_, &QPushButton::clicked, this, [this] { runAction(&NewCompanyWindow::createCompany); });
    connect(delete_, &QPushButton::clicked, this, [this] { runAction(&NewCompanyWindow::deleteCompany); });
    connect(exit_, &QPushButton::clicked, this, [this] {
        if (!hourglass_.busy())
            close();
    });
    // A click (or arrow key) on the list; refilling it leaves the buttons as they are.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (filling_)
            return;
        // Off first, then on only for a readable entry, so choosing a refused file leaves deletion
        // disabled.
        delete_->setEnabled(false);
        if (list_->count() > 0 && chosenEntry())
            delete_->setEnabled(true);
    });

    // What an interrupted run left behind goes when the program starts.
    try {
        // This comes before the list is filled. A failure is only logged, so leftovers that cannot
        // be removed do not keep the window from opening.
        removeStaleScratchFolders(folder_);
    } catch (const std::exception& e) {
        qWarning() << "stale scratch folders:" << e.what();
    }
    fillCompanies();
    // Any row counts here, even a refused one, and nothing need be chosen yet. The delete button
    // can therefore be pressed without a usable choice, which deleteCompany answers with a
    // message.
    const bool any = list_->count() > 0;
    create_->setEnabled(any);
    delete_->setEnabled(any);
    list_->setFocus();
}

void NewCompanyWindow::closeEvent(QCloseEvent* event)
{
    // A creation waits inside an event loop of its own, so a close request can arrive halfway
    // through it. The exit button makes the same test before it calls close.
    if (hourglass_.busy()) {
        event->ignore(); // a creation or deletion is under way
        return;
    }
    QWidget::closeEvent(event);
}

void NewCompanyWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing fixes the size and centres the window; a later one leaves it where
    // the user moved it.
    if (!centred_) {
        centred_ = true;
        setFixedSize(sizeHint());
        CentreForm(this);
    }
}

// The full reset, used at opening and after a success. Where the typed details must survive,
// showCompanies is called alone.
void NewCompanyWindow::fillCompanies()
{
    number_->clear();
    name_->clear();
    zeroStock_->setChecked(false);
    showCompanies();
}

void NewCompanyWindow::showCompanies()
{
    // Set before the clear, because removing a selected row signals a selection change, and the
    // handler would then switch the delete button while rows and entries do not match.
    filling_ = true;
    list_->clear();
    // Replacing the entries invalidates every pointer that chosenEntry returned earlier, so
    // callers must be finished with theirs before the list is shown again.
    entries_ = listCompanies(folder_);
    // In the store choice's order: a store stands above its copies, in sight when the window opens.
    std::stable_sort(entries_.begin(), entries_.end(), [](const CompanyEntry& a, const CompanyEntry& b) {
        return ListedBefore({!a.readable, a.file.filename().string()}, {!b.readable, b.file.filename().string()});
    });
    for (size_t i = 0; i < entries_.size(); ++i) {
        // A file the store check refuses is named with why, and no new period is made from it.
        auto* item = entries_[i].readable ? new QListWidgetItem(qs(entries_[i].display()), list_)
                                          : AddRefusedEntry(list_, qs(entries_[i].display()));
        // The index is taken after the sort, so it gives the entry's place in the sorted vector.
        // Reordering the entries later without rebuilding the rows would make a row act on another
        // file.
        item->setData(Qt::UserRole, int(i));
    }
    filling_ = false;
}

// Returns null for no selection, an index out of range or a refused file. The pointer leads into
// entries_ and holds only until the next refill.
const CompanyEntry* NewCompanyWindow::chosenEntry() const
{
    const QListWidgetItem* item = list_->currentItem();
    // Qt can have a current item that is not selected, for instance after the list gets the focus,
    // so being current does not count as a choice.
    if (!item || !item->isSelected())
        return nullptr;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= int(entries_.size()) || !entries_[size_t(index)].readable)
        return nullptr;
    return &entries_[size_t(index)];
}

void NewCompanyWindow::runAction(void (NewCompanyWindow::*action)())
{
    // The scope lasts until the action returns, including its message boxes and nested event loop.
    // A click delivered meanwhile finds it taken and does nothing.
    HourglassScope busy(hourglass_);
    if (!busy.entered())
        return; // the hourglass is showing: an action is still running
    // Qt does not support exceptions that leave a slot, so whatever an action lets through ends
    // here, in the log and in a message.
    try {
        (this->*action)();
    } catch (const std::exception& e) {
        qWarning().noquote() << "new-company action failed:" << QString::fromUtf8(e.what());
        messages_.show(e.what(), kDefaultTitle, MsgIcon::Critical);
    }
}

void NewCompanyWindow::createCompany()
{
    const CompanyEntry* entry = chosenEntry();
    const std::string number = str(number_->text());
    const std::string name = str(name_->text());
    if (auto refusal = checkNewCompany(entry != nullptr, number, name, folder_)) {
        messages_.show(refusal->text, kDefaultTitle, refusal->icon);
        return;
    }
    if (messages_.show("Nα δημιουργήσω την εταιρεία;", "Δημιουργία εταιρείας", MsgIcon::Question, MsgButtons::OkCancel,
                       1) != MsgResult::Ok)
        return;
    // The request holds its own copy of the path and the typed values, so the worker touches
    // neither the widgets nor the entries.
    const CreateRequest request{entry->file, folder_, number, name, zeroStock_->isChecked()};

    // The work runs on a thread of its own so that the window repaints and shows how far it got.
    std::mutex lock;
    // Only the newest report is kept. If ten arrive between two ticks, the window shows the tenth
    // and the worker never waits for a repaint.
    std::optional<Progress> latest;
    std::optional<CreateError> failure;
    // The thread uses these locals by reference, so this function must not return before the
    // thread has ended. No exception may leave the thread either: each is stored in failure, and
    // one that is not a CreateError is filed under Install, which leads to the general failure
    // message below.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // The namespace is spelled out because the member function of the same name would hide
            // the free one.
            newcompany::createCompany(request, [&](const Progress& p) {
                std::lock_guard<std::mutex> g(lock);
                latest = p;
            });
        } catch (const CreateError& e) {
            failure.emplace(e);
        } catch (const std::exception& e) {
            failure.emplace(Stage::Install, e.what());
        }
    }));
    QProgressDialog box(this);
    box.setObjectName("NewCompanyProgress");
    box.setWindowTitle(QString::fromUtf8("Δημιουργία εταιρείας"));
    box.setCancelButton(nullptr);
    // An equal minimum and maximum give Qt's busy bar without a percentage; the counts go into the
    // label instead.
    box.setRange(0, 0);
    box.setMinimumDuration(300);
    box.setLabelText(qs(stageText(Stage::Copy)));
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        std::optional<Progress> p;
        {
            // The lock covers just the copy, so the worker is not held up while the label is
            // redrawn.
            std::lock_guard<std::mutex> g(lock);
            p = latest;
        }
        if (p) {
            box.setLabelText(progressText(*p));
            emit progressed(box.labelText());
        }
    });
    QEventLoop loop;
    // Connected before the start so that the end cannot be missed. The signal comes from the
    // worker's thread and is queued to this one, so even a worker that finishes at once still ends
    // the loop.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    tick.start(100);
    worker->start();
    loop.exec();
    // Once the wait returns the thread has ended, so failure can be read without the lock and the
    // locals may go.
    worker->wait();
    tick.stop();
    box.reset();

    if (failure) {
        if (failure->sourceRefused()) {
            messages_.show(failure->what(), kDefaultTitle, MsgIcon::Critical);
            showCompanies(); // the file as the check found it; the boxes keep what was typed
            return;
        }
        // The message about space belongs to the copy stage alone. A disk that fills during
        // compaction, say, takes the last branch, with the cause added to the text.
        if (failure->stage() == Stage::Copy && failure->diskFull())
            messages_.show("Δεν υπάρχει αρκετός χώρος στο δίσκο για την νέα εταιρεία",
                           "Προσοχή στη χωρητικότητα του δίσκου", MsgIcon::Information);
        else if (failure->stage() == Stage::Copy)
            messages_.show(std::string("Δεν ήταν δυνατή η αντιγραφή της εταιρείας.\n") + failure->what(), kDefaultTitle,
                           MsgIcon::Information);
        else
            messages_.show(std::string("Συνέβη λάθος κατά την ανακατασκευή της εταιρείας\n") + failure->what(),
                           "Η διαδικασία της δημιουργίας τη νέας εταιρείας απέτυχε", MsgIcon::Critical);
        return; // the boxes keep what was typed
    }
    fillCompanies();
}

void NewCompanyWindow::deleteCompany()
{
    const CompanyEntry* entry = chosenEntry();
    if (!entry) {
        messages_.show("Δεν έχετε επιλέξει την εταιρεία", kDefaultTitle, MsgIcon::Information);
        return;
    }
    if (messages_.show("Να γίνει η διαγραφή της εταιρείας;", "Διαγραφή εταιρείας", MsgIcon::Question, MsgButtons::YesNo,
                       2) != MsgResult::Yes)
        return;
    try {
        // Caught here rather than in runAction so that a refused deletion skips the refill and
        // keeps both the selection and the typed details.
        newcompany::deleteCompany(*entry);
    } catch (const std::exception& e) {
        messages_.show(e.what(), kDefaultTitle, MsgIcon::Critical);
        return; // the list stays as it was
    }
    fillCompanies();
}

} // namespace kiostra::newcompany
