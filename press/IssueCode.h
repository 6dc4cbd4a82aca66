#pragma once
// The issue code "xxxx-DDMMYYYY-z" of a received newspaper or periodical and the press item
// code built from it: the publication's barcode followed by a six-character issue suffix.
//
//   positions 1-4   publication code (Entypa.KvdikosSthnArgos)
//   position  5     "-"
//   positions 6-13  issue date DDMMYYYY
//   position  14    "-"
//   position  15    a final character telling apart issues of one date
//
// The suffix is N = MM*372 + YY*744 + DD in five digits (YY the last two digits of the
// year, 0 to 9 only) followed by the final character ("0" for a code without one).
// Positions count characters, not bytes: a publication code may hold Greek letters.
#include "platform/Messages.h"
#include "press/PressStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace kiostra::press {

// A message box to show: a refusal of an issue code, say.
struct Notice {
    std::string text;
    std::string title;
    MsgIcon icon = MsgIcon::Information;
    bool operator==(const Notice&) const = default;
};
void Show(Messages& messages, const Notice& notice);

// The refusal of a code whose dashes are not where the layout puts them.
extern const Notice kBadIssueCodeLayout;

// "DD/MM/YYYY" from positions 6-7, 8-9 and 10-13 of the code (as given, not trimmed).
std::string IssueDateText(std::string_view issueCode);

// The suffix of a trimmed issue code, or the refusal of the first check that fails:
// first "-" not at 5; 12 characters or fewer; no valid issue date; a "-" from position 6 on
// with 14 characters or fewer; a year ending 10 to 99 (the coding covers one decade only).
struct SuffixResult {
    std::string suffix; // empty when refused
    std::optional<Notice> refusal;
};
SuffixResult CheckIssueSuffix(std::string_view issueCode);
// The same, showing the refusal; "" after a refusal.
std::string IssueSuffix(std::string_view issueCode, Messages& messages);

// The first "-" stands at position 5 and the first "-" from position 6 on at position 14.
bool IssueCodeLayoutOk(std::string_view issueCode);
// The characters before the first "-" ("" when there is none).
std::string PublicationCodeOf(std::string_view issueCode);

// The publication's barcode followed by the suffix; "" when the barcode is Null or blank or
// the suffix is refused. Shows nothing.
std::string ItemCodeOf(const Publication& publication, std::string_view issueCode);

// The lookup when the issue-code box is left: checks the layout, finds the publication by its
// code and builds the item code.
struct IssueLookup {
    // True when the publication was found and has a barcode; false otherwise (the caller then
    // adds its "not in the list" message).
    bool found = false;
    std::optional<Publication> publication; // set once the code's publication was found
    std::string itemCode;                   // "" unless everything passed
};
IssueLookup LookupIssueCode(Database& db, std::string_view issueCode, Messages& messages);

} // namespace kiostra::press
