/*
 * Gives Greek wording to the texts Qt's own dialogs, message boxes and text-box menus ask for. A
 * constant table pairs Qt's context and English source with the Greek, and translate() answers
 * from it whenever Qt looks a text up. InstallGreekQtTexts() installs that table first and then,
 * where Qt's translations folder has a Greek qtbase file, that file in front of it, because Qt
 * asks the translator installed last first. A text that no installed translator knows stays in
 * English. The application object must exist before the install.
 */
#include "widgets/GreekQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <memory>
#include <string_view>

namespace kiostra {

namespace {

// One row of the table: two keys and the answer. The members are plain pointers to string
// literals, so the whole array can be constexpr, with nothing to build at startup or to free at
// exit. A row whose keys Qt never asks for is simply never matched, which is why near-identical
// spellings such as "All Files (*)" and "All files (*)" can stand side by side.
struct Text {
    // The Qt class name under which the text is looked up. A row serves its own context only, so a
    // text used by several classes needs a row for each: "Delete" stands under QLineEdit,
    // QWidgetTextControl and QFileDialog.
    const char* context;
    // Must equal Qt's text byte for byte, with its "&", dots, line breaks and spaces. "Open" and
    // "&Open" are therefore two rows, and "Show " keeps its trailing space. A slip here raises no
    // error; the row just stops matching and the text goes on to the next translator or stays
    // English.
    const char* source;
    // UTF-8, as translate() decodes it that way. A "%1" in the source must be kept here, because
    // the caller fills it in after the lookup: for a file a.pdf, "Το %1 υπάρχει ήδη." is shown as
    // "Το a.pdf υπάρχει ήδη." One "&" marks the letter after it as the access key, so "Ό&χι"
    // answers to Χ. A leading or trailing space in the source is kept too, as in "Εμφάνιση ".
    const char* greek;
};

// Keyed by Qt's own context and source text; an access key ("&") may move with the word.
constexpr Text kTexts[] = {
    // Standard buttons of dialogs and message boxes.
    {"QPlatformTheme", "OK", "Εντάξει"},
    {"QPlatformTheme", "Save", "Αποθήκευση"},
    {"QPlatformTheme", "Save All", "Αποθήκευση όλων"},
    {"QPlatformTheme", "Open", "Άνοιγμα"},
    {"QPlatformTheme", "&Yes", "&Ναι"},
    {"QPlatformTheme", "Yes to &All", "Ναι σε &όλα"},
    {"QPlatformTheme", "&No", "Ό&χι"},
    {"QPlatformTheme", "N&o to All", "Όχι σε ό&λα"},
    {"QPlatformTheme", "Abort", "Διακοπή"},
    {"QPlatformTheme", "Retry", "Επανάληψη"},
    {"QPlatformTheme", "Ignore", "Παράβλεψη"},
    {"QPlatformTheme", "Close", "Κλείσιμο"},
    {"QPlatformTheme", "Cancel", "Άκυρο"},
    {"QPlatformTheme", "Discard", "Απόρριψη"},
    {"QPlatformTheme", "Help", "Βοήθεια"},
    {"QPlatformTheme", "Apply", "Εφαρμογή"},
    {"QPlatformTheme", "Reset", "Επαναφορά"},
    {"QPlatformTheme", "Restore Defaults", "Επαναφορά προεπιλογών"},
    {"QDialogButtonBox", "OK", "Εντάξει"},
    {"QMessageBox", "Show Details...", "Εμφάνιση λεπτομερειών..."},
    {"QMessageBox", "Hide Details...", "Απόκρυψη λεπτομερειών..."},
    // The context menu of text boxes.
    {"QLineEdit", "&Undo", "&Αναίρεση"},
    {"QLineEdit", "&Redo", "Α&κύρωση αναίρεσης"},
    {"QLineEdit", "Cu&t", "Απο&κοπή"},
    {"QLineEdit", "&Copy", "Α&ντιγραφή"},
    {"QLineEdit", "&Paste", "Επι&κόλληση"},
    {"QLineEdit", "Delete", "Διαγραφή"},
    {"QLineEdit", "Select All", "Επιλογή όλων"},
    {"QWidgetTextControl", "&Undo", "&Αναίρεση"},
    {"QWidgetTextControl", "&Redo", "Α&κύρωση αναίρεσης"},
    {"QWidgetTextControl", "Cu&t", "Απο&κοπή"},
    {"QWidgetTextControl", "&Copy", "Α&ντιγραφή"},
    {"QWidgetTextControl", "Copy &Link Location", "Αντιγραφή &διεύθυνσης"},
    {"QWidgetTextControl", "&Paste", "Επι&κόλληση"},
    {"QWidgetTextControl", "Delete", "Διαγραφή"},
    {"QWidgetTextControl", "Select All", "Επιλογή όλων"},
    // The printer dialog.
    {"QPrintDialog", "Print", "Εκτύπωση"},
    {"QPrintDialog", "&Print", "&Εκτύπωση"},
    {"QPrintDialog", "&Options >>", "&Επιλογές >>"},
    {"QPrintDialog", "&Options <<", "&Επιλογές <<"},
    {"QPrintDialog", "Print to File (PDF)", "Εκτύπωση σε αρχείο (PDF)"},
    {"QPrintDialog", "Print To File ...", "Εκτύπωση σε αρχείο ..."},
    {"QPrintDialog", "Local file", "Τοπικό αρχείο"},
    {"QPrintDialog", "Write PDF file", "Εγγραφή αρχείου PDF"},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
     "Το %1 είναι φάκελος.\nΕπιλέξτε άλλο όνομα αρχείου."},
    {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
     "Στο αρχείο %1 δεν επιτρέπεται η εγγραφή.\nΕπιλέξτε άλλο όνομα αρχείου."},
    {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "Το %1 υπάρχει ήδη.\nΝα αντικατασταθεί;"},
    {"QPrintDialog", "All Pages", "Όλες οι σελίδες"},
    {"QPrintDialog", "Odd Pages", "Μονές σελίδες"},
    {"QPrintDialog", "Even Pages", "Ζυγές σελίδες"},
    {"QPrintDialog", "Invalid Pages Definition", "Λανθασμένος ορισμός σελίδων"},
    {"QPrintDialog", "The 'From' value cannot be greater than the 'To' value.",
     "Η τιμή «Από» δεν μπορεί να είναι μεγαλύτερη από την τιμή «έως»."},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and "
     "make sure ranges do not intersect with each other.",
     "Το %1 δεν είναι γραμμένο σωστά. Χωρίστε σελίδες και περιοχές με ',', γράψτε μια περιοχή με '-' και προσέξτε "
     "να μην επικαλύπτονται οι περιοχές."},
    {"QPrintDialog", "Duplex Settings Conflicts", "Αντικρουόμενες ρυθμίσεις διπλής όψης"},
    {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
     "Οι ρυθμίσεις διπλής όψης αντικρούονται. Να διορθωθούν;"},
    {"QPrintDialog",
     "Options 'Pages Per Sheet' and 'Page Set' cannot be used together.\nPlease turn one of those options off.",
     "Οι επιλογές «Σελίδες ανά φύλλο» και «Σύνολο σελίδων» δεν συνδυάζονται.\nΚλείστε τη μία από τις δύο."},
    {"QPrintDialog", "Left to Right, Top to Bottom", "Από αριστερά προς τα δεξιά, από πάνω προς τα κάτω"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "Από αριστερά προς τα δεξιά, από κάτω προς τα πάνω"},
    {"QPrintDialog", "Right to Left, Bottom to Top", "Από δεξιά προς τα αριστερά, από κάτω προς τα πάνω"},
    {"QPrintDialog", "Right to Left, Top to Bottom", "Από δεξιά προς τα αριστερά, από πάνω προς τα κάτω"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "Από κάτω προς τα πάνω, από αριστερά προς τα δεξιά"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "Από κάτω προς τα πάνω, από δεξιά προς τα αριστερά"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "Από πάνω προς τα κάτω, από αριστερά προς τα δεξιά"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "Από πάνω προς τα κάτω, από δεξιά προς τα αριστερά"},
    {"QPrintWidget", "Printer", "Εκτυπωτής"},
    {"QPrintWidget", "&Name:", "Ό&νομα:"},
    {"QPrintWidget", "P&roperties", "Ι&διότητες"},
    {"QPrintWidget", "Location:", "Θέση:"},
    {"QPrintWidget", "Preview", "Προεπισκόπηση"},
    {"QPrintWidget", "Type:", "Τύπος:"},
    {"QPrintWidget", "Output &file:", "&Αρχείο εξόδου:"},
    {"QPrintSettingsOutput", "Copies", "Αντίτυπα"},
    {"QPrintSettingsOutput", "Copies:", "Αντίτυπα:"},
    {"QPrintSettingsOutput", "Print range", "Περιοχή εκτύπωσης"},
    {"QPrintSettingsOutput", "Print all", "Όλες"},
    {"QPrintSettingsOutput", "Pages from", "Σελίδες από"},
    {"QPrintSettingsOutput", "to", "έως"},
    {"QPrintSettingsOutput", "Pages", "Σελίδες"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Σελίδες ή περιοχές χωρισμένες με κόμμα. Μια περιοχή είναι δύο αριθμοί με παύλα ανάμεσα. Π.χ. το 3,5-7,9 "
     "τυπώνει τις σελίδες 3, 5, 6, 7 και 9."},
    {"QPrintSettingsOutput", "Current Page", "Τρέχουσα σελίδα"},
    {"QPrintSettingsOutput", "Selection", "Επιλογή"},
    {"QPrintSettingsOutput", "Output Settings", "Ρυθμίσεις εκτύπωσης"},
    {"QPrintSettingsOutput", "Collate", "Ανά αντίτυπο"},
    {"QPrintSettingsOutput", "Reverse", "Αντίστροφα"},
    {"QPrintSettingsOutput", "Options", "Επιλογές"},
    {"QPrintSettingsOutput", "Color Mode", "Χρώμα"},
    {"QPrintSettingsOutput", "Color", "Έγχρωμη"},
    {"QPrintSettingsOutput", "Grayscale", "Αποχρώσεις του γκρι"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Εκτύπωση διπλής όψης"},
    {"QPrintSettingsOutput", "Off", "Όχι"},
    {"QPrintSettingsOutput", "Long side binding", "Δέσιμο στη μεγάλη πλευρά"},
    {"QPrintSettingsOutput", "Short side binding", "Δέσιμο στη μικρή πλευρά"},
    {"QPrintSettingsOutput", "Page Set:", "Σύνολο σελίδων:"},
    {"QPrintPropertiesDialog", "Printer Properties", "Ιδιότητες εκτυπωτή"},
    {"QPrintPropertiesDialog", "Job Options", "Επιλογές εργασίας"},
    {"QPrintPropertiesDialog", "Page Setup Conflicts", "Αντικρουόμενες ρυθμίσεις σελίδας"},
    {"QPrintPropertiesDialog", "There are conflicts in page setup options. Do you want to fix them?",
     "Οι ρυθμίσεις σελίδας αντικρούονται. Να διορθωθούν;"},
    {"QPrintPropertiesDialog", "Advanced Option Conflicts", "Αντικρουόμενες ειδικές ρυθμίσεις"},
    {"QPrintPropertiesDialog", "There are conflicts in some advanced options. Do you want to fix them?",
     "Κάποιες ειδικές ρυθμίσεις αντικρούονται. Να διορθωθούν;"},
    {"QPrintPropertiesWidget", "Page", "Σελίδα"},
    {"QPrintPropertiesWidget", "Advanced", "Ειδικές ρυθμίσεις"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "Κάποιες ρυθμίσεις αντικρούονται. Διορθώστε τες."},
    {"QPageSetupWidget", "Paper", "Χαρτί"},
    {"QPageSetupWidget", "Page size:", "Μέγεθος σελίδας:"},
    {"QPageSetupWidget", "Width:", "Πλάτος:"},
    {"QPageSetupWidget", "Height:", "Ύψος:"},
    {"QPageSetupWidget", "Paper source:", "Τροφοδοσία χαρτιού:"},
    {"QPageSetupWidget", "Orientation", "Προσανατολισμός"},
    {"QPageSetupWidget", "Portrait", "Κατακόρυφα"},
    {"QPageSetupWidget", "Landscape", "Οριζόντια"},
    {"QPageSetupWidget", "Reverse landscape", "Οριζόντια αντίστροφα"},
    {"QPageSetupWidget", "Reverse portrait", "Κατακόρυφα αντίστροφα"},
    {"QPageSetupWidget", "Margins", "Περιθώρια"},
    {"QPageSetupWidget", "top margin", "πάνω περιθώριο"},
    {"QPageSetupWidget", "left margin", "αριστερό περιθώριο"},
    {"QPageSetupWidget", "right margin", "δεξί περιθώριο"},
    {"QPageSetupWidget", "bottom margin", "κάτω περιθώριο"},
    {"QPageSetupWidget", "Page Layout", "Διάταξη σελίδας"},
    {"QPageSetupWidget", "Page order:", "Σειρά σελίδων:"},
    {"QPageSetupWidget", "Pages per sheet:", "Σελίδες ανά φύλλο:"},
    {"QPageSetupWidget", "Custom", "Προσαρμοσμένο"},
    {"QPageSetupWidget", "Millimeters (mm)", "Χιλιοστά (mm)"},
    {"QPageSetupWidget", "Inches (in)", "Ίντσες (in)"},
    {"QPageSetupWidget", "Points (pt)", "Στιγμές (pt)"},
    // The file dialog (the printer dialog's output file, "...").
    {"QFileDialog", "Look in:", "Αναζήτηση σε:"},
    {"QFileDialog", "File &name:", "Ό&νομα αρχείου:"},
    {"QFileDialog", "Files of type:", "Αρχεία τύπου:"},
    {"QFileDialog", "Directory:", "Φάκελος:"},
    {"QFileDialog", "Back", "Πίσω"},
    {"QFileDialog", "Go back", "Μετάβαση πίσω"},
    {"QFileDialog", "Forward", "Εμπρός"},
    {"QFileDialog", "Go forward", "Μετάβαση εμπρός"},
    {"QFileDialog", "Parent Directory", "Γονικός φάκελος"},
    {"QFileDialog", "Go to the parent directory", "Μετάβαση στο γονικό φάκελο"},
    {"QFileDialog", "Create New Folder", "Δημιουργία νέου φακέλου"},
    {"QFileDialog", "Create a New Folder", "Δημιουργία νέου φακέλου"},
    {"QFileDialog", "List View", "Προβολή λίστας"},
    {"QFileDialog", "Change to list view mode", "Αλλαγή σε προβολή λίστας"},
    {"QFileDialog", "Detail View", "Προβολή λεπτομερειών"},
    {"QFileDialog", "Change to detail view mode", "Αλλαγή σε προβολή λεπτομερειών"},
    {"QFileDialog", "Sidebar", "Πλευρική στήλη"},
    {"QFileDialog", "List of places and bookmarks", "Θέσεις και σελιδοδείκτες"},
    {"QFileDialog", "Files", "Αρχεία"},
    {"QFileDialog", "Open", "Άνοιγμα"},
    {"QFileDialog", "&Open", "Ά&νοιγμα"},
    {"QFileDialog", "&Save", "Απο&θήκευση"},
    {"QFileDialog", "&Choose", "Επι&λογή"},
    {"QFileDialog", "Save As", "Αποθήκευση ως"},
    {"QFileDialog", "Find Directory", "Εύρεση φακέλου"},
    {"QFileDialog", "All Files (*)", "Όλα τα αρχεία (*)"},
    {"QFileDialog", "All files (*)", "Όλα τα αρχεία (*)"},
    {"QFileDialog", "Directories", "Φάκελοι"},
    {"QFileDialog", "Recent Places", "Πρόσφατες θέσεις"},
    {"QFileDialog", "Show ", "Εμφάνιση "},
    {"QFileDialog", "&Rename", "&Μετονομασία"},
    {"QFileDialog", "&Delete", "&Διαγραφή"},
    {"QFileDialog", "Delete", "Διαγραφή"},
    {"QFileDialog", "Remove", "Αφαίρεση"},
    {"QFileDialog", "Show &hidden files", "Εμφάνιση &κρυφών αρχείων"},
    {"QFileDialog", "&New Folder", "&Νέος φάκελος"},
    {"QFileDialog", "New Folder", "Νέος φάκελος"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "Το %1 υπάρχει ήδη.\nΝα αντικατασταθεί;"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nΤο αρχείο δεν βρέθηκε.\nΕλέγξτε ότι το όνομα του αρχείου είναι σωστό."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nΟ φάκελος δεν βρέθηκε.\nΕλέγξτε ότι το όνομα του φακέλου είναι σωστό."},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "Το «%1» προστατεύεται από εγγραφή.\nΝα διαγραφεί παρ' όλα αυτά;"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Να διαγραφεί το «%1»;"},
    {"QFileDialog", "Could not delete directory.", "Ο φάκελος δεν διαγράφηκε."},
    {"QFileSystemModel", "Name", "Όνομα"},
    {"QFileSystemModel", "Size", "Μέγεθος"},
    {"QFileSystemModel", "Type", "Τύπος"},
    {"QFileSystemModel", "Kind", "Είδος"},
    {"QFileSystemModel", "Date Modified", "Τροποποίηση"},
    {"QFileSystemModel", "Computer", "Υπολογιστής"},
    {"QFileSystemModel", "My Computer", "Ο υπολογιστής μου"},
    {"QAbstractFileIconProvider", "Drive", "Μονάδα δίσκου"},
    {"QAbstractFileIconProvider", "Folder", "Φάκελος"},
    {"QAbstractFileIconProvider", "File Folder", "Φάκελος"},
    {"QAbstractFileIconProvider", "File", "Αρχείο"},
    {"QAbstractFileIconProvider", "Shortcut", "Συντόμευση"},
    {"QAbstractFileIconProvider", "Alias", "Ψευδώνυμο"},
    {"QAbstractFileIconProvider", "Unknown", "Άγνωστο"},
    {"QCupsJobWidget", "Job", "Εργασία"},
    {"QCupsJobWidget", "Job Control", "Έλεγχος εργασίας"},
    {"QCupsJobWidget", "Scheduled printing:", "Χρόνος εκτύπωσης:"},
    {"QCupsJobWidget", "Print Immediately", "Αμέσως"},
    {"QCupsJobWidget", "Hold Indefinitely", "Σε αναμονή"},
    {"QCupsJobWidget", "Day (06:00 to 17:59)", "Ημέρα (06:00 έως 17:59)"},
    {"QCupsJobWidget", "Night (18:00 to 05:59)", "Νύχτα (18:00 έως 05:59)"},
    {"QCupsJobWidget", "Second Shift (16:00 to 23:59)", "Δεύτερη βάρδια (16:00 έως 23:59)"},
    {"QCupsJobWidget", "Third Shift (00:00 to 07:59)", "Τρίτη βάρδια (00:00 έως 07:59)"},
    {"QCupsJobWidget", "Weekend (Saturday to Sunday)", "Σαββατοκύριακο (Σάββατο έως Κυριακή)"},
    {"QCupsJobWidget", "Specific Time", "Συγκεκριμένη ώρα"},
    {"QCupsJobWidget", "Billing information:", "Στοιχεία χρέωσης:"},
    {"QCupsJobWidget", "Job priority:", "Προτεραιότητα εργασίας:"},
    {"QCupsJobWidget", "Banner Pages", "Σελίδες διαχωρισμού"},
    {"QCupsJobWidget", "Start:", "Αρχή:"},
    {"QCupsJobWidget", "End:", "Τέλος:"},
    {"QCupsJobWidget", "None", "Καμία"},
    {"QCupsJobWidget", "Standard", "Τυπική"},
    {"QCupsJobWidget", "Unclassified", "Αδιαβάθμητο"},
    {"QCupsJobWidget", "Confidential", "Εμπιστευτικό"},
    {"QCupsJobWidget", "Classified", "Διαβαθμισμένο"},
    {"QCupsJobWidget", "Secret", "Απόρρητο"},
    {"QCupsJobWidget", "Top Secret", "Άκρως απόρρητο"},
};

} // namespace

// Qt calls this on its installed translators in turn until one returns a string that is not null.
// The last two parameters, the disambiguation and the count for plurals, are left unnamed because
// the table has one wording for each pair of keys. For example, "QMessageBox" with "Show
// Details..." gives "Εμφάνιση λεπτομερειών...", while the same source under another context gives
// a null string. Only constant data is read, so a call changes nothing and needs no lock.
QString GreekQtTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    // A string_view cannot be built from a null pointer, so this test has to come before the two
    // views below. A null key counts as a text that is not in the table.
    if (!context || !sourceText)
        return {};
    // Views make the comparisons below go by content; comparing the bare pointers would only tell
    // whether both sides are the same literal in memory. Nothing is copied, and the views live no
    // longer than the call.
    const std::string_view c(context), s(sourceText);
    // A plain scan from the top in which both keys must match exactly, case included. The first
    // match wins, so a second row with the same two keys would never be reached. The order of the
    // rows has no other meaning, and they can stay grouped by dialog.
    for (const Text& t : kTexts)
        if (c == t.context && s == t.source)
            return QString::fromUtf8(t.greek);
    // A null string, which is not the same as an empty one: null tells Qt to ask the next
    // translator and in the end to show the source text, whereas an empty but non-null string
    // would count as the translation and leave the button or label blank.
    return {};
}

// Returns true only when Qt's own Greek file was loaded as well. False has two meanings: there is
// no application object and nothing was installed, or the file was not found and the table works
// alone. So false is no reason to give up on Greek texts. Each call installs new translators, so
// one call at startup is enough, before the first dialog is built, since a dialog may look its
// texts up while it is being constructed.
bool InstallGreekQtTexts()
{
    // Translators belong to the application object, so there is nowhere to install them before it
    // is constructed or after it is destroyed; instance() is null at both times.
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Searched last: the system's file, where there is one, answers first.
    app->installTranslator(new GreekQtTexts(app));
    // Held by a unique_ptr until the load has succeeded. On the early return below it is deleted
    // without ever having been installed, and the table installed above stays in use.
    auto system = std::make_unique<QTranslator>();
    // The locale is fixed to Greek as used in Greece, so the language of the user's system plays
    // no part. From the name, the "_" and the locale Qt tries the specific file before the general
    // one, such as qtbase_el_GR.qm and then qtbase_el.qm, in the folder where this Qt keeps its
    // translations. A missing file is an ordinary case.
    if (!system->load(QLocale(QLocale::Greek, QLocale::Greece), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // installTranslator() does not take ownership, so the application is made the parent and
    // deletes the translator at its own end. This comes before release(), after which the
    // unique_ptr no longer looks after the object.
    system->setParent(app);
    // Installed second and therefore asked first. When a message box wants the text for "Retry",
    // the file's wording is used if it has one; otherwise translate() above supplies "Επανάληψη".
    // Swapping the two installs would let the table override the file wherever both know a text.
    app->installTranslator(system.release());
    // Both translators are now in place, the file in front and the table filling its gaps.
    return true;
}

} // namespace kiostra
