#pragma once
// The printed daily return note: the document built into a report window of its own
// (landscape, fifteen columns, four totals) from the lines of one return note.
#include "reports/ReportPreviewWindow.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kiostra::press {

// What the note prints, as the returns window shows it.
struct ReturnNoteRequest {
    std::string publisherText;
    std::string numberText;
    std::string dateText;
    int64_t note = 0; // the note whose lines are printed
};

inline constexpr const char* kReturnNoteFormat =
    "_>626|_3130|_1860|_1000|_^1250|_>800|_>800|_^500|_>800|_>800|_>600|_>800|_>1000|_>1000|_>1000";
inline constexpr const char* kReturnNoteHeader =
    "A/A| Τίτλος εντύπου|Κωδικός τεύχους|Περ/φή|Ημερομηνία Διανομής|Τιμή   |Παρ/βή|ΔΦ|Υπ  αποθ|Επιστ|Φθο ρά  |"
    "Πώλη ση  |Αξία|Προμήθ|Διαφορά";
inline constexpr int32_t kReturnNoteHeaderShade = 187 + 256 * 250 + 65536 * 143;

// Writes the whole note into r.Tg from r.ReportDb, then lets the database go.
void BuildReturnNote(ReportContext& r, const ReturnNoteRequest& request);

// The report window of the note (`EktypvshDeltioyApostolhs`), the document already built.
// `control` defaults to the on-screen preview.
std::unique_ptr<ReportPreviewWindow> MakeReturnNoteWindow(const ReturnNoteRequest& request,
                                                          std::unique_ptr<PreviewControl> control,
                                                          const WindowContext& context, Messages& messages,
                                                          QWidget* parent);

} // namespace kiostra::press
