#pragma once
// The searches of the returns window's finders: the publications of the issue-code builder,
// the received issues not yet returned (by description and title, by issue code, by title)
// and the press items in stock. Each gives a statement and its parameters for a paged list,
// and reads its rows into entries.
// The typed texts keep the pattern characters of the receipt's finders (JetPattern.h).
#include "platform/Database.h"
#include "press/JetPattern.h"

#include <string>
#include <string_view>

namespace kiostra::press {

using FinderQuery = SearchQuery;

// Issue-code builder: publications whose title begins with the trimmed text, by title.
struct PublicationEntry {
    std::string text; // code, two blanks, title
    std::string code; // KvdikosSthnArgos
};
FinderQuery PublicationSearch(std::string_view title);
PublicationEntry ReadPublication(const Statement& st);

// The received-issue finders.
enum class IssueFinderKind {
    ByDescription, // Entypo1_1: issue description and title
    ByIssueCode,   // Entypo1_2
    ByTitle        // Entypo1_3: each title once
};
struct IssueEntry {
    std::string text; // what the list shows
    std::string title, issueCode, issueDescription;
};
// `first` is the description (ByDescription), the issue code or the title; `second` the
// title of ByDescription. Texts are taken as typed, blanks included.
FinderQuery IssueSearch(IssueFinderKind kind, std::string_view first, std::string_view second = {});
IssueEntry ReadIssue(IssueFinderKind kind, const Statement& st);

// The returnable-item finder: press items with stock above 0, returned or not as asked, whose
// code, title and issue code begin with the trimmed texts (blank texts do not restrict).
struct ReturnableEntry {
    std::string text;
    std::string code;
    int64_t aa = 0;
    int64_t stock = 0;
};
FinderQuery ReturnableSearch(std::string_view code, std::string_view title, std::string_view issueCode,
                             bool notReturned);
ReturnableEntry ReadReturnable(const Statement& st);

} // namespace kiostra::press
