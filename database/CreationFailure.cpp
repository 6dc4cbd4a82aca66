/*
 * Translates a failed file creation into a number and a Greek cause. A thrown error is first
 * tested for being a refused creation lock, which gets its own text; any other is passed on by its
 * code to the overload that compares system error conditions. Disk full and file exists have their
 * own numbers, and all other causes, the lock's included, share the path access number.
 */
#include "database/CreationFailure.h"

#include "platform/Database.h"
#include "platform/NewFile.h"

#include <cerrno>

namespace kiostra {

namespace {

constexpr int kFileExists = 58;
constexpr int kDiskFull = 61;

CreationFailure access(std::string cause)
{
    return {dberr::PathFileAccess, std::move(cause)};
}

} // namespace

CreationFailure creationFailure(const std::error_code& error)
{
    // std::errc has no name for an exhausted disk quota, so the raw value is compared; to the user
    // it means the same as a full disk.
    if (error == std::errc::no_space_on_device || error.value() == EDQUOT)
        return {kDiskFull, "Δεν υπάρχει αρκετός χώρος στο δίσκο."};
    if (error == std::errc::file_exists)
        return {kFileExists, "Υπάρχει ήδη κατάστημα με αυτόν τον κωδικό."};
    if (error == std::errc::read_only_file_system)
        return access("Ο φάκελος του προγράμματος δεν μπορεί να γραφτεί: ο δίσκος του είναι μόνο για ανάγνωση.");
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return access("Ο φάκελος του προγράμματος δεν μπορεί να γραφτεί: δεν επιτρέπεται η πρόσβαση σε αυτόν.\r"
                      "Ελέγξτε τα δικαιώματα του φακέλου.");
    if (error == std::errc::no_such_file_or_directory)
        return access("Ένα αρχείο της δημιουργίας δεν βρέθηκε: το μετακίνησε ή το διέγραψε άλλο πρόγραμμα.");
    if (error == std::errc::device_or_resource_busy)
        return access("Άλλο πρόγραμμα δημιουργεί αυτή τη στιγμή κατάστημα. Δοκιμάστε ξανά σε λίγο.");
    if (error == std::errc::io_error)
        return access("Σφάλμα ανάγνωσης ή εγγραφής στο δίσκο.");
    // Catches every code not matched above, so the caller always has a cause to show.
    return access("Το σύστημα αρνήθηκε την εργασία στο φάκελο του προγράμματος.");
}

CreationFailure creationFailure(const std::system_error& error)
{
    // The parameter is a base class reference, so the cast finds a lock refusal even when the
    // caller caught it as a plain system_error.
    const auto* lock = dynamic_cast<const newfile::LockRefused*>(&error);
    if (!lock)
        return creationFailure(error.code());
    const std::string name = newfile::CreationLock::kFileName;
    std::string cause;
    // There is no default case: a new LockEntry value needs its own text here, or the message
    // would hold only the removal advice added below.
    switch (lock->entry()) {
    case newfile::LockEntry::File:
        cause = "Το αρχείο " + name +
            " του φακέλου του προγράμματος δεν μπορεί να ανοιχτεί: το έφτιαξε άλλος χρήστης χωρίς δικαιώματα για "
            "τους υπόλοιπους.";
        break;
    case newfile::LockEntry::Fifo:
        cause = "Στη θέση του αρχείου " + name + " του φακέλου του προγράμματος υπάρχει σωλήνας (FIFO), όχι αρχείο.";
        break;
    case newfile::LockEntry::Folder:
        cause = "Στη θέση του αρχείου " + name + " του φακέλου του προγράμματος υπάρχει φάκελος, όχι αρχείο.";
        break;
    case newfile::LockEntry::Link:
        cause = "Στη θέση του αρχείου " + name + " του φακέλου του προγράμματος υπάρχει σύνδεσμος, όχι αρχείο.";
        break;
    case newfile::LockEntry::SecondName:
        cause = "Στη θέση του αρχείου " + name +
            " του φακέλου του προγράμματος υπάρχει δεύτερο όνομα ενός άλλου αρχείου (σκληρός σύνδεσμος), όχι "
            "αρχείο.";
        break;
    case newfile::LockEntry::Special:
        cause =
            "Στη θέση του αρχείου " + name + " του φακέλου του προγράμματος υπάρχει ειδικό αρχείο, όχι απλό αρχείο.";
        break;
    }
    // The advice depends on who can remove the entry: either its owner or the administrator must,
    // or the user is told to delete it and try again.
    if (lock->othersMustRemove())
        cause += "\rΜόνο ο κάτοχός του ή ο διαχειριστής του υπολογιστή μπορεί να διαγράψει το " + name + ".";
    else
        cause += "\rΔιαγράψτε το " + name + " από το φάκελο του προγράμματος και δοκιμάστε ξανά.";
    return access(cause);
}

} // namespace kiostra
