#include "press/PublicationsWindow.h"

#include "common/Procs.h"
#include "widgets/WindowHelpers.h"
#include "common/SharedState.h"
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

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QLineEdit* b) { return b->text().toStdString(); }

class PublicationsWindow : public masters::MasterFileWindow {
public:
    PublicationsWindow(Messages& messages, QWidget* parent)
        : MasterFileWindow(messages, parent, CopyPermit::Never)
    {
        setObjectName("Entypo");
        setListCaption("&1. Εντυπα ");
        setBoxFrameCaption("Στοιχεία εντύπου ");
        addBox(0, "&2. Κωδικός", 4);
        addBox(1, "&3. Τίτλος", 25);
        addBox(2, "&4. Τιμή ", 9, true)->setToolTip("Αξία εντύπου");
        check_ = addCheck(0, "&5. Να έχει ελάχιστη ποσότητα");
        addBox(3, "Ποσότητα", 6, true)->setToolTip("Ελάχιστη ποσότητα στην αποθήκη");
        addBox(4, "Προμήθεια", 4, true);
        addBox(5, "Bar Code", 9)->setToolTip("Μόνο τα πρώτα 9 ψηφία");
        addBox(7, "Barcode στην ΑργοςΝετ", 9)->setToolTip("Barcode ΑργοςΝΕΤ");
        addBox(6, "Αναζήτηση", 25);
        addButton(0, "F10 Εισαγωγή  ");
        addButton(1, "&Mεταβολή  ");
        addButton(3, "F12 Εξοδος  ");

        // The code search: a mask, its button and the result.
        auto* maskFrame = new QGroupBox("Αναζήτηση κωδικού", boxFrame());
        auto* h = new QHBoxLayout(maskFrame);
        auto* mask = new QLineEdit(maskFrame);
        mask->setMaxLength(25);
        mask->setToolTip("π.χ #### (για 4 ψηφία), ΤΤ## (2 γράμματα 2 ψηφία)");
        registerBox(8, mask);
        auto* maskLabel = new QLabel("Μάσκα", maskFrame);
        maskLabel->setBuddy(mask);
        maskButton_ = new QPushButton(maskFrame);
        maskButton_->setObjectName("Command1_2");
        maskButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        maskButton_->setToolTip("Αναζήτηση κωδικού");
        maskButton_->setAutoDefault(false);
        result_ = new QLabel(maskFrame);
        result_->setObjectName("Label1_5");
        result_->setStyleSheet("color: blue");
        h->addWidget(maskLabel);
        h->addWidget(mask);
        h->addWidget(maskButton_);
        h->addWidget(new QLabel("Κωδικός=", maskFrame));
        h->addWidget(result_, 1);
        boxGrid()->addWidget(maskFrame, boxGrid()->rowCount(), 0, 1, 2);
        connect(maskButton_, &QPushButton::clicked, this, [this] { findCode(); });
        list()->setMinimumWidth(360);

        loadWindow("PhroforiesEntypvn", "Πληροφορίες εντύπων", false);
        for (int i = 0; i <= 8; ++i)
            SetUpperCase(text(i));
        SetDigitsOnly(text(3));
        for (int i : {0, 2, 3, 4})
            text(i)->installEventFilter(this);
        // Filled after the search box holds "*", so that the first list is the full list.
        setting_ = true;
        clearBoxes();
        text(6)->setText("*");
        setting_ = false;
        refillList();
        setChosen(false);
        connect(text(6), &QLineEdit::textChanged, this, [this] {
            if (!setting_ && !isBusy())
                refillList();
        });
    }

    QPushButton* maskButton() const { return maskButton_; }

private:
    void clearBoxes()
    {
        for (int i : {0, 1, 2, 3, 4, 5, 7})
            text(i)->clear();
        result_->clear();
        text(8)->setText("####");
        check_->setChecked(true);
    }

    void clearForm() override
    {
        clearBoxes();
        setChosen(false);
        refillList();
        focusBox(0);
    }

    std::vector<ListEntry> listEntries(Database& db) override
    {
        return PublicationList(db, s(text(6)));
    }

    void loadRow(Database& db, int64_t id, bool) override
    {
        const auto p = PressStore(db).publication(id);
        if (!p)
            return;
        setting_ = true;
        text(0)->setText(q(p->code));
        text(1)->setText(q(p->title));
        text(2)->setText(q(regional::format(p->price, "###,###,###,##0.00")));
        check_->setChecked(p->watchMinimum);
        text(3)->setText(q(regional::format(double(p->minimum), "###,##0")));
        text(4)->setText(q(regional::format(p->commission, "##0.0")));
        text(5)->setText(q(p->barcode.value_or("")));
        text(7)->setText(q(p->networkBarcode.value_or("")));
        setting_ = false;
    }

    PublicationBoxes raw() const
    {
        return {s(text(0)), s(text(1)), s(text(2)), s(text(3)), s(text(4)), s(text(5)), s(text(7)), check_->isChecked()};
    }

    // After the checks: an empty minimum or commission becomes "0".
    PublicationBoxes boxes()
    {
        PublicationBoxes b = raw();
        if (QString::fromStdString(b.minimum).trimmed().isEmpty())
            text(3)->setText("0"), b.minimum = "0";
        if (QString::fromStdString(b.commission).trimmed().isEmpty())
            text(4)->setText("0"), b.commission = "0";
        return b;
    }

    // The entry is emptied after an insert or change, stored or not; a refusal keeps it.
    void after(Outcome o)
    {
        if (o == Outcome::Done || o == Outcome::Failed)
            clearForm();
    }

    void insertAction() override
    {
        if (auto n = CheckPublication(raw())) {
            Show(messages(), *n);
            return;
        }
        after(InsertPublication(*database(), boxes(), messages()));
    }
    void modifyAction() override
    {
        if (auto n = CheckPublication(raw())) {
            Show(messages(), *n);
            return;
        }
        after(ModifyPublication(*database(), loadedId(), boxes(), messages()));
    }
    void deleteAction() override {}   // publications are never deleted

    void findCode()
    {
        if (isBusy() || !database())
            return;
        result_->setText(q(LastCodeByMask(*database(), s(text(8)), messages())));
    }

    void boxLeft(int index)
    {
        auto reformat = [this](int i, const char* pattern) {
            const auto v = regional::parseNumber(s(text(i)));
            const std::string t = v ? regional::format(*v, pattern) : std::string();
            text(i)->setText(t.empty() ? "0" : q(t));
        };
        switch (index) {
        case 0:
            if (text(5)->text().trimmed().isEmpty())
                text(5)->setText(text(0)->text());
            if (text(7)->text().trimmed().isEmpty())
                text(7)->setText(text(0)->text());
            break;
        case 2: reformat(2, "###,###,##0.00"); break;
        case 3: {
            reformat(3, "###,##0");
            check_->setChecked(regional::parseNumber(s(text(3))).value_or(0) != 0);
            break;
        }
        case 4: reformat(4, "##0.0"); break;
        default: break;
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        for (int i : {0, 2, 3, 4}) {
            if (watched != text(i))
                continue;
            if (event->type() == QEvent::FocusOut) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !setting_)
                    boxLeft(i);
            } else if (event->type() == QEvent::KeyPress && (i == 2 || i == 4)) {
                // A price or commission takes digits and the comma; any other character
                // typed arrives as a comma.
                auto* k = static_cast<QKeyEvent*>(event);
                const QString t = k->text();
                if (!t.isEmpty() && t.at(0).unicode() >= 32 && t.at(0).unicode() != 127 && !t.at(0).isDigit()
                    && t.at(0) != u',') {
                    text(i)->insert(",");
                    return true;
                }
            }
        }
        return MasterFileWindow::eventFilter(watched, event);
    }

    QCheckBox* check_ = nullptr;
    QPushButton* maskButton_ = nullptr;
    QLabel* result_ = nullptr;
    bool setting_ = false;
};

class PublishersWindow : public masters::MasterFileWindow {
public:
    PublishersWindow(Messages& messages, QWidget* parent)
        : MasterFileWindow(messages, parent, CopyPermit::ZeroThenOne)
    {
        setObjectName("Ekdotes");
        setListCaption("&1. Εκδότες ");
        setBoxFrameCaption("Στοιχεία εκδότη");
        addBox(1, "&2 Περιγραφή", 25);
        QLineEdit* code = addBox(0, "&3 Κωδικός", 6, true);
        code->hide();
        code->setEnabled(false);
        if (auto* label = findChild<QLabel*>("Label2_0"))
            label->hide();
        addButton(0, "F10 Εισαγωγή ");
        addButton(1, "&Mεταβολή    ");
        addButton(2, "Διαγραφή   ", false);
        addButton(3, "F12 Εξοδος  ");
        loadWindow("ArxeioEkdotes", "Αρχείο εκδότες", false);
        if (MaySeeHiddenKeys)
            command(2)->show();
        text(0)->clear();
        text(1)->clear();
        refillList();
        setChosen(false);
        SetDigitsOnly(text(0));
        SetUpperCase(text(1));
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        MasterFileWindow::showEvent(event);
        if (!centred_) {
            centred_ = true;
            CentreForm(this);
        }
    }

private:
    void clearForm() override
    {
        text(0)->clear();
        text(1)->clear();
        setChosen(false);
        refillList();
        focusBox(1);
    }
    std::vector<ListEntry> listEntries(Database& db) override { return PublisherList(db); }
    void loadRow(Database& db, int64_t id, bool) override
    {
        if (auto p = PressStore(db).publisher(id)) {
            text(0)->setText(q(p->code));
            text(1)->setText(q(p->description));
        }
    }
    void insertAction() override { afterSuccess(InsertPublisher(*database(), s(text(1)), messages())); }
    void modifyAction() override { afterSuccess(ModifyPublisher(*database(), loadedId(), s(text(1)), messages())); }
    void deleteAction() override { afterSuccess(DeletePublisher(*database(), loadedId(), messages())); }

    bool centred_ = false;
};

} // namespace

std::unique_ptr<masters::MasterFileWindow> MakePublicationsWindow(Messages& messages, QWidget* parent)
{
    return std::make_unique<PublicationsWindow>(messages, parent);
}

std::unique_ptr<masters::MasterFileWindow> MakePublishersWindow(Messages& messages, QWidget* parent)
{
    return std::make_unique<PublishersWindow>(messages, parent);
}

void ShowPublications(Messages& messages, QWidget* parent) { MakePublicationsWindow(messages, parent)->exec(); }
void ShowPublishers(Messages& messages, QWidget* parent) { MakePublishersWindow(messages, parent)->exec(); }

} // namespace kiostra::press
