/*
 * Runs a login dialog that also holds a user maintenance area, hidden until the administrator's
 * credential is entered. A database has to be set first, through useUserDatabase or
 * openUserDatabase, because that makes the session checkLogin asks. The session's answer expands
 * or collapses the window, accepts it or rejects it. In maintenance, chooseUser copies a stored
 * user into the boxes and sets chosenUser_, on which change and delete act; after a successful
 * edit the list is read again and the choice ends. endProgram_ is set when the user cancels, the
 * session ends the program or the database cannot be opened.
 */
#include "shell/LoginWindow.h"

#include "common/Procs.h"
#include "platform/Database.h"
#include "platform/Environment.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowKeys.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kiostra::shell {

using namespace login;

namespace {
// The sizes below are in twips: at 15 to a pixel the width 5145 is 343 pixels, and the heights
// 2325 and 5265 are 155 and 351.
constexpr int kTwipsPerPixel = 15;
constexpr int kWidthTw = 5145;
constexpr int kCollapsedTw = 2325;
constexpr int kExpandedTw = 5265;

// The index goes only into the object name, and the parent widget owns the label.
QLabel* label(QWidget* parent, int index, const char* text)
{
    auto* l = new QLabel(qs(text), parent);
    l->setObjectName(QString("Label1_%1").arg(index));
    return l;
}
} // namespace

LoginWindow::LoginWindow(Messages& messages, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), messages_(messages)
{
    setObjectName("Login");
    setWindowTitle(QString::fromStdString(iniCaption("Login", "caption", "Δώστε κωδικό πρόσβασης")));

    auto* top = new QGroupBox(this);
    top->setObjectName("Frame1_0");
    auto* topGrid = new QGridLayout(top);
    const char* tips[2] = {"Το όνομα του χρήστη", "Ο κωδικός του χρήστη"};
    topGrid->addWidget(label(top, 0, "Χρήστης"), 0, 0);
    topGrid->addWidget(label(top, 1, "Κωδικός "), 1, 0);
    // The box number is also the index into tips and the grid row, so this relies on Name being 0
    // and Password 1.
    for (int i = box::Name; i <= box::Password; ++i) {
        text_[i] = new QLineEdit(top);
        text_[i]->setMaxLength(50);
        text_[i]->setToolTip(qs(tips[i]));
        topGrid->addWidget(text_[i], i, 1);
    }
    text_[box::Password]->setEchoMode(QLineEdit::Password);
    command_[cmd::Check] = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QString(), top);
    command_[cmd::Check]->setToolTip(qs("Ελεγχος για σωστό Ονομα/κωδικό  "));
    command_[cmd::Cancel] = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), top);
    command_[cmd::Cancel]->setToolTip(qs("Τερματισμός του προγράμματος"));
    topGrid->addWidget(command_[cmd::Check], 0, 2);
    topGrid->addWidget(command_[cmd::Cancel], 1, 2);

    maintenance_ = new QGroupBox(qs("Μεταβολή χρηστών"), this);
    maintenance_->setObjectName("Frame1_1");
    auto* grid = new QGridLayout(maintenance_);
    list_ = new QListWidget(maintenance_);
    list_->setObjectName("List1");
    list_->setFont(QFont("Courier New", 9));
    // The list spans six rows: beside it the boxes take rows 0 and 1, the ticks start at row 2 and
    // the buttons stand in row 5.
    grid->addWidget(list_, 0, 0, 6, 1);
    grid->addWidget(label(maintenance_, 2, "Χρήστης"), 0, 1);
    grid->addWidget(label(maintenance_, 3, "Κωδικός"), 1, 1);
    const char* editTips[2] = {"Το όνομα του χρήστη", "Ο κωδικός πρόσβασης"};
    for (int i = box::UserName; i <= box::UserPassword; ++i) {
        text_[i] = new QLineEdit(maintenance_);
        // A user's name and password are entered with at most 10 characters here, while the login
        // boxes above take 50, which leaves room for a longer administrator credential.
        text_[i]->setMaxLength(10);
        text_[i]->setToolTip(qs(editTips[i - box::UserName]));
        grid->addWidget(text_[i], i - box::UserName, 2);
    }
    text_[box::UserPassword]->setEchoMode(QLineEdit::Password);
    const char* checks[3] = {"Να μεταβάλει τα στοιχεία καταστηματος", "Να βλέπει όλες τις εκτυπώσεις",
                             "Να βλέπει κρυφά πλήκτρα"};
    for (int i = 0; i < tick::Count; ++i) {
        check_[i] = new QCheckBox(qs(checks[i]), maintenance_);
        check_[i]->setObjectName(QString("SSCheck1_%1").arg(i));
        grid->addWidget(check_[i], 2 + i, 1, 1, 2);
    }
    auto* buttons = new QHBoxLayout;
    const char* captions[3] = {"Εισαγωγή", "Μεταβολή", "Διαγραφή"};
    const char* buttonTips[3] = {"Εισάγει το νεο χρήστη στη βάση", "Μεταβολή στοιχείων του χρήστη",
                                 "Διαγράφει το χρήστη από τη βάση"};
    for (int i = cmd::Add; i <= cmd::Delete; ++i) {
        command_[i] = new QPushButton(qs(captions[i - cmd::Add]), maintenance_);
        command_[i]->setToolTip(qs(buttonTips[i - cmd::Add]));
        buttons->addWidget(command_[i]);
    }
    grid->addLayout(buttons, 5, 1, 1, 2);

    // This waits until both groups are built, since text_ is filled in two parts. The filter is
    // what gets each box's text selected on entry.
    for (int i = 0; i < box::Count; ++i) {
        text_[i]->setObjectName(QString("Text1_%1").arg(i));
        text_[i]->installEventFilter(this);
    }
    for (int i = 0; i < cmd::Count; ++i) {
        command_[i]->setObjectName(QString("Command1_%1").arg(i));
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(maintenance_);
    layout->addStretch();

    connect(command_[cmd::Check], &QPushButton::clicked, this, &LoginWindow::checkLogin);
    connect(command_[cmd::Cancel], &QPushButton::clicked, this, &LoginWindow::cancel);
    connect(command_[cmd::Add], &QPushButton::clicked, this, &LoginWindow::addUserClicked);
    connect(command_[cmd::Change], &QPushButton::clicked, this, &LoginWindow::changeUserClicked);
    connect(command_[cmd::Delete], &QPushButton::clicked, this, &LoginWindow::deleteUserClicked);
    // A double click first arrives as a click, so chooseUser runs twice: once as a preview, then
    // again with change and delete allowed.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { chooseUser(it, false); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) { chooseUser(it, true); });
    // The keys preview a user as a click does; change and delete still wait for a double click.
    ChooseWithKeys(list_);

    // Load: empty boxes, collapsed, change and delete off, capitals in every box.
    for (auto* t : text_)
        SetUpperCase(t);
    SetUpControls(this); // before the size is fixed: the boxes are widened for their names
    auto* keys = new WindowKeys(this, WindowKeys::Seen::AfterControls);
    keys->enter = WindowKeys::Enter::MovesOnFromBoxes;
    keys->onF12 = [this] { cancel(); };
    keys->ignoreEscape(); // the window has no control box: Escape does not close it
    // This reads the layout's minimum size, so it has to follow the building of the controls and
    // their set-up.
    setExpanded(false);
    command_[cmd::Change]->setEnabled(false);
    command_[cmd::Delete]->setEnabled(false);
    CentreFormWhenShown(this);
}

LoginWindow::~LoginWindow() = default;

// An exception from opening the file ends here as a message, with endProgram_ set and false
// returned, so the caller only has to test the result.
bool LoginWindow::openUserDatabase()
{
    try {
        useUserDatabase(kiostra::openUserDatabase(env::programDir() / kUserDatabaseFile));
        return true;
    } catch (const std::exception& e) {
        // The text names the file and says what is wrong with it; the engine's own words
        // went to the log.
        messages_.show(e.what(), kDefaultTitle, MsgIcon::Critical);
    }
    endProgram_ = true;
    return false;
}

void LoginWindow::useUserDatabase(std::unique_ptr<Database> db)
{
    users_ = std::move(db);
    // The session holds a reference to the database, so users_ must be set first and stay alive as
    // long as the session. A new session counts its failures from zero.
    session_ = std::make_unique<LoginSession>(*users_);
    fillUserList();
}

bool LoginWindow::expanded() const
{
    // isHidden() tells what setExpanded last asked for, even while the dialog itself is not on
    // screen; isVisible() would then be false in both states.
    return !maintenance_->isHidden();
}

void LoginWindow::setExpanded(bool on)
{
    // This goes first because a hidden group does not count in the minimum size read next.
    maintenance_->setVisible(on);
    // The designed size, or more where the controls need it.
    const QSize needed = layout()->totalMinimumSize();
    // Without larger needs of the layout the window is 403 pixels wide (343 + 60), and 155 high
    // when collapsed or 351 when expanded.
    setFixedSize(std::max(kWidthTw / kTwipsPerPixel + 60, needed.width()),
                 std::max((on ? kExpandedTw : kCollapsedTw) / kTwipsPerPixel, needed.height()));
}

void LoginWindow::checkLogin()
{
    // There is no session until a user database has been set.
    if (!session_)
        return;
    const LoginResult r = session_->attempt(messages_, text_[box::Name]->text().toStdString(),
                                            text_[box::Password]->text().toStdString());
    switch (r) {
    // The administrator is not logged in by this: the dialog stays open, now with maintenance
    // showing.
    case LoginResult::Administrator: setExpanded(true); return;
    case LoginResult::LoggedIn:
        setExpanded(false);
        accept();
        return;
    // A failed attempt also hides a maintenance area that an earlier administrator entry had
    // opened.
    case LoginResult::Failed: setExpanded(false); return;
    case LoginResult::EndProgram:
        endProgram_ = true;
        reject();
        return;
    }
}

void LoginWindow::cancel()
{
    // Set before reject(), which ends the dialog, so that whoever reacts to the closing already
    // finds it. F12 comes here as well as the button.
    endProgram_ = true;
    reject();
}

UserRights LoginWindow::ticks() const
{
    // The values are given by position, so their order must follow the fields of UserRights.
    return UserRights{check_[tick::StoreDetails]->isChecked(), check_[tick::AllReports]->isChecked(),
                      check_[tick::HiddenKeys]->isChecked()};
}

void LoginWindow::endChoice()
{
    // 0 stands for no choice, and change and delete test for it. The boxes and ticks keep what
    // they show.
    chosenUser_ = 0;
    command_[cmd::Change]->setEnabled(false);
    command_[cmd::Delete]->setEnabled(false);
}

void LoginWindow::addUserClicked()
{
    // Only reachable once the administrator credential has expanded the window.
    if (!users_ || !expanded())
        return;
    // On false the user has already been shown why, and the boxes keep their text for another try.
    if (!maintenanceAdd(*users_, messages_, text_[box::UserName]->text().toStdString(),
                        text_[box::UserPassword]->text().toStdString(), ticks()))
        return;
    fillUserList();
    endChoice();
}

void LoginWindow::changeUserClicked()
{
    // A single click sets chosenUser_ too, so this test does not tell a preview from a double
    // click; the disabled button does.
    if (!users_ || !expanded() || chosenUser_ == 0)
        return;
    if (!maintenanceChange(*users_, messages_, chosenUser_, text_[box::UserName]->text().toStdString(),
                           text_[box::UserPassword]->text().toStdString(), ticks()))
        return;
    fillUserList();
    endChoice();
}

void LoginWindow::deleteUserClicked()
{
    if (!users_ || !expanded() || chosenUser_ == 0)
        return;
    // False also covers a cancelled question; the choice then stays as it was.
    if (!maintenanceDelete(*users_, messages_, chosenUser_))
        return;
    fillUserList();
    // This empties every box, the login name and password above included.
    for (auto* t : text_)
        t->clear();
    endChoice();
}

void LoginWindow::fillUserList()
{
    // clear() deletes the old items, so no item pointer may be kept across a refill.
    list_->clear();
    if (!users_)
        return;
    try {
        for (const UserRow& u : listUsers(*users_)) {
            auto* item = new QListWidgetItem(QString::fromStdString(u.name), list_);
            // The row's aa travels with the item, and chooseUser looks the user up by it, not by
            // the name shown.
            item->setData(Qt::UserRole, qlonglong(u.aa));
        }
    } catch (const std::exception&) {
        // the table cannot be read: the list stays empty
    }
}

void LoginWindow::chooseUser(QListWidgetItem* item, bool allowChange)
{
    if (!item || !users_)
        return;
    std::optional<UserRow> user;
    try {
        user = userById(*users_, item->data(Qt::UserRole).toLongLong());
    } catch (const std::exception&) {}
    // The row is read afresh for each choice. If it is gone or cannot be read, the earlier choice
    // ends too, so that change and delete cannot act on a user other than the one just picked.
    if (!user) {
        endChoice();
        return;
    }
    chosenUser_ = user->aa;
    text_[box::UserName]->setText(QString::fromStdString(user->name));
    text_[box::UserPassword]->clear(); // a stored password is never shown; empty keeps it on a change
    check_[tick::StoreDetails]->setChecked(user->rights.mayChangeStoreDetails);
    check_[tick::AllReports]->setChecked(user->rights.maySeeAllReports);
    check_[tick::HiddenKeys]->setChecked(user->rights.maySeeHiddenKeys);
    // A plain click after a double click turns both buttons off again, even on the same user.
    command_[cmd::Change]->setEnabled(allowChange);
    command_[cmd::Delete]->setEnabled(allowChange);
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        SelectOnEntry(box);
    }
    // The event is not swallowed, so the box still does its own focus handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace kiostra::shell
