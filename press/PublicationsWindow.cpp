/*
 * Builds the publications and publishers windows on the common MasterFileWindow and runs them with
 * exec(). Each window adds its boxes and buttons in its constructor and overrides the hooks that
 * list the rows, load a chosen one and insert, change or delete. Text goes from the boxes to the
 * functions of Publications.h and Publishers.h, which do the writing and return an outcome that
 * settles what happens to the entry. The publications window also tidies some boxes as the user
 * leaves them, and a flag keeps its own filling of the boxes apart from the user's typing.
 */
#include "press/PublicationsWindow.h"

#include "common/Procs.h"
#include "widgets/WindowHelpers.h"
#include "platform/Regional.h"
#include "press/Publications.h"
#include "press/Publishers.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace kiostra::press {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}
std::string s(const QLineEdit* b)
{
    return b->text().toStdString();
}

namespace masterCmd = masters::masterCmd;

namespace box {
// The constructor walks from Code to Mask as one range and asks text() for every index, so the
// numbers must stay without gaps and each box must be added or registered before that loop.
inline constexpr int Code = 0, Title = 1, Price = 2, Minimum = 3, Commission = 4, Barcode = 5, Search = 6,
                     NetworkBarcode = 7, Mask = 8;
}
namespace tick {
inline constexpr int WatchMinimum = 0;
}
namespace publisherBox {
// The numbers name the boxes and do not give their order on the window: Description is added
// before Code.
inline constexpr int Code = 0, Description = 1;
}

// Adds three things to the common window: the tick for a watched minimum, the code search by mask,
// and an event filter on the four boxes that need tidying or key control. It has no Delete button.
class PublicationsWindow : public masters::MasterFileWindow {
public:
    PublicationsWindow(const WindowContext& context, Messages& messages, QWidget* parent)
            : MasterFileWindow(context, messages, parent, CopyPermit::Never)
    {
        setObjectName("Entypo");
        setListCaption("&1. Εντυπα ");
        setListHeading("κωδ.    Τίτλος                     Αξια");
        setBoxFrameCaption("Στοιχεία εντύπου ");
        addBox(box::Code, "&2. Κωδικός", 4);
        addBox(box::Title, "&3. Τίτλος", 25);
        addBox(box::Price, "&4. Τιμή ", 9, true)->setToolTip("Αξία εντύπου");
        check_ = addCheck(tick::WatchMinimum, "&5. Να έχει ελάχιστη ποσότητα");
        addBox(box::Minimum, "Ποσότητα", 6, true)->setToolTip("Ελάχιστη ποσότητα στην αποθήκη");
        addBox(box::Commission, "Προμήθεια", 4, true);
        addBox(box::Barcode, "Bar Code", 9)->setToolTip("Μόνο τα πρώτα 9 ψηφία");
        addBox(box::NetworkBarcode, "Barcode στην ΑργοςΝετ", 9)->setToolTip("Barcode ΑργοςΝΕΤ");
        addBox(box::Search, "Αναζήτηση", 25);
        addButton(masterCmd::Insert, "F10 Εισαγωγή  ");
        addButton(masterCmd::Modify, "&Mεταβολή  ");
        addButton(masterCmd::Exit, "F12 Εξοδος  ");

        // The code search: a mask, its button and the result.
        auto* maskFrame = new QGroupBox("Αναζήτηση κωδικού", boxFrame());
        auto* h = new QHBoxLayout(maskFrame);
        auto* mask = new QLineEdit(maskFrame);
        mask->setMaxLength(25);
        mask->setToolTip("π.χ #### (για 4 ψηφία), ΤΤ## (2 γράμματα 2 ψηφία)");
        // This box is made by hand inside its own frame, so it is registered under its index for
        // text(box::Mask) to find it.
        registerBox(box::Mask, mask);
        auto* maskLabel = new QLabel("Μάσκα", maskFrame);
        maskLabel->setBuddy(mask);
        maskButton_ = new QPushButton(maskFrame);
        maskButton_->setObjectName("Command1_2");
        maskButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        maskButton_->setToolTip("Αναζήτηση κωδικού");
        // A push button in a QDialog is auto-default unless told otherwise, and Enter in another
        // box could then start the code search.
        maskButton_->setAutoDefault(false);
        result_ = new QLabel(maskFrame);
        result_->setObjectName("Label1_5");
        result_->setStyleSheet("color: blue");
        h->addWidget(maskLabel);
        h->addWidget(mask);
        h->addWidget(maskButton_);
        h->addWidget(new QLabel("Κωδικός=", maskFrame));
        h->addWidget(result_, 1);
        // rowCount() gives the first row below the boxes already added, so the frame has to be
        // placed after them.
        boxGrid()->addWidget(maskFrame, boxGrid()->rowCount(), 0, 1, 2);
        connect(maskButton_, &QPushButton::clicked, this, [this] { findCode(); });
        list()->setMinimumWidth(360);

        loadWindow("PhroforiesEntypvn", "Πληροφορίες εντύπων", false);
        for (int i = box::Code; i <= box::Mask; ++i)
            SetUpperCase(text(i));
        SetDigitsOnly(text(box::Minimum));
        for (int i : {box::Code, box::Price, box::Minimum, box::Commission})
            text(i)->installEventFilter(this);
        // Filled after the search box holds "*", so that the first list is the full list.
        setting_ = true;
        clearBoxes();
        text(box::Search)->setText("*");
        setting_ = false;
        refillList();
        setChosen(false);
        // Connected after the first fill, so the "*" set above cannot trigger it. From here on a
        // change of the search text refills the list at once, except while the window is busy or
        // is filling its own boxes.
        connect(text(box::Search), &QLineEdit::textChanged, this, [this] {
            if (!setting_ && !isBusy())
                refillList();
        });
    }

    QPushButton* maskButton() const { return maskButton_; }

private:
    // The search box is left out on purpose of this method's list: a clearForm() after a store
    // keeps the user's search, and the refilled list is still narrowed by it.
    void clearBoxes()
    {
        for (int i :
             {box::Code, box::Title, box::Price, box::Minimum, box::Commission, box::Barcode, box::NetworkBarcode})
            text(i)->clear();
        result_->clear();
        text(box::Mask)->setText("####");
        check_->setChecked(true);
    }

    void clearForm() override
    {
        clearBoxes();
        setChosen(false);
        refillList();
        focusBox(box::Code);
    }

    std::vector<ListEntry> listEntries(Database& db) override { return PublicationList(db, s(text(box::Search))); }

    // A row that can no longer be read leaves the boxes as they were. While the values go in,
    // setting_ is up, so that a focus change does not run boxLeft() over them.
    void loadRow(Database& db, int64_t id, bool) override
    {
        const auto p = PressStore(db).publication(id);
        if (!p)
            return;
        setting_ = true;
        text(box::Code)->setText(q(p->code));
        text(box::Title)->setText(q(p->title));
        text(box::Price)->setText(q(regional::format(p->price, "###,###,###,##0.00")));
        check_->setChecked(p->watchMinimum);
        text(box::Minimum)->setText(q(regional::format(double(p->minimum), "###,##0")));
        text(box::Commission)->setText(q(regional::format(p->commission, "##0.0")));
        text(box::Barcode)->setText(q(p->barcode.value_or("")));
        text(box::NetworkBarcode)->setText(q(p->networkBarcode.value_or("")));
        setting_ = false;
    }

    // The values are given by position, so they must follow the order of the members of
    // PublicationBoxes. Seven of them are strings, and two swapped ones would still compile.
    PublicationBoxes raw() const
    {
        return {s(text(box::Code)),       s(text(box::Title)),   s(text(box::Price)),          s(text(box::Minimum)),
                s(text(box::Commission)), s(text(box::Barcode)), s(text(box::NetworkBarcode)), check_->isChecked()};
    }

    // After the checks: an empty minimum or commission becomes "0".
    PublicationBoxes boxes()
    {
        // The "0" goes into the box on the window as well as into the copy returned, so that the
        // user sees the value that is sent to the store.
        PublicationBoxes b = raw();
        if (QString::fromStdString(b.minimum).trimmed().isEmpty())
            text(box::Minimum)->setText("0"), b.minimum = "0";
        if (QString::fromStdString(b.commission).trimmed().isEmpty())
            text(box::Commission)->setText("0"), b.commission = "0";
        return b;
    }

    // The entry is emptied after an insert or change, stored or not; a refusal keeps it.
    void after(Outcome o)
    {
        // Refused and Declined both fall through, so a user who cancels the question of a change
        // finds the typed text still there.
        if (o == Outcome::Done || o == Outcome::Failed)
            clearForm();
    }

    // The check runs on raw() first, so a refused entry stays exactly as typed; boxes() may write
    // zeros into the window and is called only once the check has passed. InsertPublication then
    // repeats the check on the values it receives.
    void insertAction() override
    {
        if (auto n = CheckPublication(raw(), context().storeCode)) {
            Show(messages(), *n);
            return;
        }
        after(InsertPublication(*database(), context().storeCode, boxes(), messages()));
    }
    void modifyAction() override
    {
        if (auto n = CheckPublication(raw(), context().storeCode)) {
            Show(messages(), *n);
            return;
        }
        // boxes() is evaluated before the question is asked, so a blank minimum already shows "0"
        // even when the user then declines.
        after(ModifyPublication(*database(), context().storeCode, loadedId(), boxes(), messages()));
    }
    void deleteAction() override {} // publications are never deleted

    // While the window is busy or has no database the old result stays. Otherwise the label is
    // always replaced, and a mask that fits no code empties it.
    void findCode()
    {
        if (isBusy() || !database())
            return;
        result_->setText(q(LastCodeByMask(*database(), s(text(box::Mask)), messages())));
    }

    void boxLeft(int index)
    {
        // Text that does not parse as a number is replaced by "0", and so is a blank box.
        auto reformat = [this](int i, const char* pattern) {
            const auto v = regional::parseNumber(s(text(i)));
            const std::string t = v ? regional::format(*v, pattern) : std::string();
            text(i)->setText(t.empty() ? "0" : q(t));
        };
        switch (index) {
        case box::Code:
            // The code is offered as barcode only where the box is blank, so a barcode typed or
            // loaded earlier survives a change of the code. The two barcodes are judged
            // separately.
            if (text(box::Barcode)->text().trimmed().isEmpty())
                text(box::Barcode)->setText(text(box::Code)->text());
            if (text(box::NetworkBarcode)->text().trimmed().isEmpty())
                text(box::NetworkBarcode)->setText(text(box::Code)->text());
            break;
        case box::Price: reformat(box::Price, "###,###,##0.00"); break;
        case box::Minimum: {
            reformat(box::Minimum, "###,##0");
            // The tick follows the number: leaving the box with 5 sets it, with 0 clears it. A
            // tick set by hand is therefore undone when the minimum box is left at 0.
            check_->setChecked(regional::parseNumber(s(text(box::Minimum))).value_or(0) != 0);
            break;
        }
        case box::Commission: reformat(box::Commission, "##0.0"); break;
        default: break;
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        for (int i : {box::Code, box::Price, box::Minimum, box::Commission}) {
            if (watched != text(i))
                continue;
            if (event->type() == QEvent::FocusOut) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // Switching to another program or opening a context menu also takes the focus
                // away, but the user has not finished with the box, so it is not reformatted then.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !setting_)
                    boxLeft(i);
            } else if (event->type() == QEvent::KeyPress && (i == box::Price || i == box::Commission)) {
                // A price or commission takes digits and the comma; any other character
                // typed arrives as a comma.
                auto* k = static_cast<QKeyEvent*>(event);
                const QString t = k->text();
                // Keys without text, such as the arrows, and control characters, such as
                // Backspace, Enter and Delete, must pass or the box could not be edited. Of the
                // rest only digits and the comma go through as typed: 12.5 arrives as 12,5.
                if (!t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127 && !t.at(0).isDigit() &&
                    t.at(0) != u',') {
                    // insert() replaces a selection just as typing does. Returning true drops the
                    // original key, which would otherwise be entered after the comma.
                    text(i)->insert(",");
                    return true;
                }
            }
        }
        // A focus loss reaches this line too, after boxLeft(), so that the line edit still gets
        // its own event.
        return MasterFileWindow::eventFilter(watched, event);
    }

    QCheckBox* check_ = nullptr;
    QPushButton* maskButton_ = nullptr;
    QLabel* result_ = nullptr;
    // Up while the constructor or loadRow() fills the boxes; the search refill and boxLeft() are
    // skipped meanwhile. Whoever raises it must lower it again, or both stay off.
    bool setting_ = false;
};

// The user edits only the description here. The code box exists for loading and clearing but is
// hidden and disabled, and its text is not passed to an insert or change.
class PublishersWindow : public masters::MasterFileWindow {
public:
    PublishersWindow(const WindowContext& context, Messages& messages, QWidget* parent)
            : MasterFileWindow(context, messages, parent, CopyPermit::ZeroThenOne)
    {
        setObjectName("Ekdotes");
        setListCaption("&1. Εκδότες ");
        setBoxFrameCaption("Στοιχεία εκδότη");
        addBox(publisherBox::Description, "&2 Περιγραφή", 25);
        QLineEdit* code = addBox(publisherBox::Code, "&3 Κωδικός", 6, true);
        code->hide();
        code->setEnabled(false);
        // The caption is a widget of its own and does not vanish with the box, so it is looked up
        // by object name and hidden as well.
        if (auto* label = findChild<QLabel*>("Label2_0"))
            label->hide();
        addButton(masterCmd::Insert, "F10 Εισαγωγή ");
        addButton(masterCmd::Modify, "&Mεταβολή    ");
        addButton(masterCmd::Delete, "Διαγραφή   ", false);
        addButton(masterCmd::Exit, "F12 Εξοδος  ");
        loadWindow("ArxeioEkdotes", "Αρχείο εκδότες", false);
        // The Delete button appears only for users with this right. DeletePublisher is given the
        // rights too, so the decision does not rest on the button alone.
        if (context.rights.maySeeHiddenKeys)
            command(masterCmd::Delete)->show();
        text(publisherBox::Code)->clear();
        text(publisherBox::Description)->clear();
        refillList();
        setChosen(false);
        SetDigitsOnly(text(publisherBox::Code));
        SetUpperCase(text(publisherBox::Description));
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        MasterFileWindow::showEvent(event);
        // A show event comes each time the window is shown; centring only at the first leaves it
        // where the user has moved it since.
        if (!centred_) {
            centred_ = true;
            CentreForm(this);
        }
    }

private:
    void clearForm() override
    {
        text(publisherBox::Code)->clear();
        text(publisherBox::Description)->clear();
        setChosen(false);
        refillList();
        focusBox(publisherBox::Description);
    }
    std::vector<ListEntry> listEntries(Database& db) override { return PublisherList(db); }
    void loadRow(Database& db, int64_t id, bool) override
    {
        // A publisher that is no longer found leaves the boxes unchanged.
        if (auto p = PressStore(db).publisher(id)) {
            text(publisherBox::Code)->setText(q(p->code));
            text(publisherBox::Description)->setText(q(p->description));
        }
    }
    void insertAction() override
    {
        afterSuccess(InsertPublisher(*database(), context().storeCode, s(text(publisherBox::Description)), messages()));
    }
    void modifyAction() override
    {
        // The row is chosen by loadedId(), not by the hidden code box.
        afterSuccess(ModifyPublisher(*database(), loadedId(), s(text(publisherBox::Description)), messages()));
    }
    void deleteAction() override
    {
        afterSuccess(DeletePublisher(*database(), context().rights, loadedId(), messages()));
    }

    bool centred_ = false;
};

} // namespace

// The window classes are local to this file, so callers get them through the base type and own the
// result.
std::unique_ptr<masters::MasterFileWindow> MakePublicationsWindow(const WindowContext& context, Messages& messages,
                                                                  QWidget* parent)
{
    return std::make_unique<PublicationsWindow>(context, messages, parent);
}

std::unique_ptr<masters::MasterFileWindow> MakePublishersWindow(const WindowContext& context, Messages& messages,
                                                                QWidget* parent)
{
    return std::make_unique<PublishersWindow>(context, messages, parent);
}

void ShowPublications(const WindowContext& context, Messages& messages, QWidget* parent)
{
    // The temporary unique_ptr lives until the end of the statement, so the window exists for the
    // whole of exec() and is destroyed right after it, without waiting for its parent.
    MakePublicationsWindow(context, messages, parent)->exec();
}
void ShowPublishers(const WindowContext& context, Messages& messages, QWidget* parent)
{
    MakePublishersWindow(context, messages, parent)->exec();
}

} // namespace kiostra::press
