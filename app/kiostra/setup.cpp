// kiostra-setup: prepares the installation settings of a program folder (application
// "Kiostra", section "Installation"), so that nothing secret is built into the program or
// written into the repository.
//
//   kiostra-setup installation      creates what is missing: CredentialKey (five random
//                                   digits), AdministratorName and AdministratorPassword
//                                   (asked on a terminal; generated and printed once
//                                   otherwise, or when the answer is empty)
//   kiostra-setup password          gives the administrator a new password, for one that is
//                                   lost: asked twice on a terminal, else read as one line
//                                   from the standard input; generated and printed when empty
//   kiostra-setup reminder          reads on the standard input what `installation` told and
//                                   tells it again while the password it tells still opens
//                                   user maintenance; says that it was replaced otherwise
//   kiostra-setup show              says which installation settings are present
//
// The administrator password is stored only as a hash. The login boxes turn typed letters
// into capitals, so the name and password are kept in capitals too. Questions go to the
// standard error, so that a script can keep the standard output (what was made) for the end.
#include "database/PasswordHash.h"
#include "platform/Environment.h"
#include "platform/Settings.h"
#include "shell/Login.h"

#include <QCoreApplication>
#include <QString>

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <regex>
#include <string>

namespace {

using namespace kiostra;

std::string get(const char* key)
{
    return settings::get(shell::kInstallationApp, shell::kInstallationSection, key);
}

void put(const char* key, const std::string& value)
{
    settings::save(shell::kInstallationApp, shell::kInstallationSection, key, value);
}

std::string randomText(const char* alphabet, size_t length)
{
    const std::string chars = alphabet;
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out += chars[randombytes_uniform(uint32_t(chars.size()))];
    return out;
}

std::string upper(const std::string& s)
{
    return QString::fromStdString(s).trimmed().toUpper().toStdString();
}

std::string ask(const std::string& prompt, bool secret)
{
    if (!isatty(STDIN_FILENO))
        return {};
    std::cerr << prompt << std::flush;
    termios old{};
    const bool hide = secret && tcgetattr(STDIN_FILENO, &old) == 0;
    if (hide) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    return line;
}

std::string generatedPassword()
{
    return randomText("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 10);
}

void tellPassword(const std::string& name, const std::string& password)
{
    std::cout << "Administrator (login name): " << name << "\n"
              << "Administrator password:     " << password << "\n"
              << "(keep it: it is stored only as a hash and cannot be shown again)\n";
}

int installation()
{
    if (get(shell::kCredentialKey).empty()) {
        put(shell::kCredentialKey, randomText("0123456789", 5));
        std::cerr << "kiostra-setup: a new credential key was made for this installation.\n";
    }
    if (get(shell::kAdministratorName).empty() || get(shell::kAdministratorPassword).empty()) {
        std::string name = upper(ask("Administrator name (empty: ADMIN): ", false));
        if (name.empty())
            name = "ADMIN";
        std::string password = upper(ask("Administrator password, kept in capitals (empty: generate one): ", true));
        const bool generated = password.empty();
        if (generated)
            password = generatedPassword();
        put(shell::kAdministratorName, name);
        put(shell::kAdministratorPassword, HashPassword(password));
        if (generated)
            tellPassword(name, password);
        else
            std::cout << "Administrator (login name): " << name << "\n";
    }
    return 0;
}

int newPassword()
{
    std::string name = get(shell::kAdministratorName);
    if (name.empty()) {
        name = "ADMIN";
        put(shell::kAdministratorName, name);
    }
    std::string password;
    if (isatty(STDIN_FILENO)) {
        password = upper(ask("New administrator password, kept in capitals (empty: generate one): ", true));
        if (!password.empty() && upper(ask("The same password again: ", true)) != password) {
            std::cerr << "kiostra-setup: the two passwords differ; nothing was changed.\n";
            return 1;
        }
    } else {
        std::getline(std::cin, password);
        password = upper(password);
    }
    const bool generated = password.empty();
    if (generated)
        password = generatedPassword();
    put(shell::kAdministratorPassword, HashPassword(password));
    if (generated)
        tellPassword(name, password);
    else
        std::cout << "The administrator " << name << " has the new password.\n";
    return 0;
}

int reminder()
{
    const std::string told((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::smatch password;
    static const std::regex passwordLine("(^|\n)Administrator password: +(\\S+)");
    if (!std::regex_search(told, password, passwordLine) ||
        shell::isAdministrator(get(shell::kAdministratorName), password[2].str())) {
        std::cout << told;
        return 0;
    }
    // A password replaced since it was told no longer opens anything: not told again.
    std::cout << "Administrator (login name): " << get(shell::kAdministratorName) << "\n"
              << "The administrator password told when Kiostra started has been replaced since\n"
              << "(scripts/admin-password.sh) and no longer works.\n";
    return 0;
}

int show()
{
    for (const char* key : {shell::kCredentialKey, shell::kAdministratorName, shell::kAdministratorPassword})
        std::cout << key << ": " << (get(key).empty() ? "missing" : "set") << "\n";
    std::cout << "settings folder: " << env::settingsDir().string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (sodium_init() < 0) {
        std::cerr << "kiostra-setup: libsodium cannot start\n";
        return 1;
    }
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "installation")
        return installation();
    if (command == "password")
        return newPassword();
    if (command == "reminder")
        return reminder();
    if (command == "show")
        return show();
    std::cerr << "usage: kiostra-setup installation | password | reminder | show\n";
    return 2;
}
