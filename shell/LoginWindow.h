#pragma once
// The login window with the user maintenance that the administrator credential opens.
#include "shell/Login.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kiostra {
class Database;
class Messages;
} // namespace kiostra

namespace kiostra::shell {

namespace login {
// Boxes Text1(0) .. Text1(3): the login's name and password, then the maintained user's.
namespace box {
inline constexpr int Name = 0, Password = 1, UserName = 2, UserPassword = 3;
inline constexpr int Count = 4;
} // namespace box
// Buttons Command1(0) .. Command1(4).
namespace cmd {
inline constexpr int Check = 0, Cancel = 1, Add = 2, Change = 3, Delete = 4;
inline constexpr int Count = 5;
} // namespace cmd
// Rights ticks SSCheck1(0) .. SSCheck1(2).
namespace tick {
inline constexpr int StoreDetails = 0, AllReports = 1, HiddenKeys = 2;
inline constexpr int Count = 3;
} // namespace tick
} // namespace login

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoginWindow(Messages& messages, QWidget* parent = nullptr);
    ~LoginWindow() override;

    // Opens qorvex.mdb of the program folder; on failure reports the engine's error.
    bool openUserDatabase();
    // Uses an already open user database (tests).
    void useUserDatabase(std::unique_ptr<Database> db);

    bool expanded() const;
    bool endProgram() const { return endProgram_; }
    int64_t chosenUser() const { return chosenUser_; }
    // Once accepted: the user who logged in, with the rights.
    WindowContext loggedIn() const { return session_ ? session_->loggedIn() : WindowContext{}; }

    // The buttons' handlers.
    void checkLogin();
    void cancel();
    void addUserClicked();
    void changeUserClicked();
    void deleteUserClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setExpanded(bool on);
    void fillUserList();
    void chooseUser(QListWidgetItem* item, bool allowChange);
    void endChoice();
    UserRights ticks() const;

    Messages& messages_;
    std::unique_ptr<Database> users_;
    std::unique_ptr<LoginSession> session_;
    QLineEdit* text_[login::box::Count] = {};
    QPushButton* command_[login::cmd::Count] = {};
    QCheckBox* check_[login::tick::Count] = {};
    QListWidget* list_ = nullptr;
    QGroupBox* maintenance_ = nullptr;
    int64_t chosenUser_ = 0;
    bool endProgram_ = false;
};

} // namespace kiostra::shell
