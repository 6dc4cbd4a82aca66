/*
 * Checks issue codes and builds press item codes from them. CheckIssueSuffix holds the rules and
 * returns a refusal instead of showing it; IssueSuffix shows that refusal, while ItemCodeOf drops
 * it. LookupIssueCode tests the dashes first, then finds the publication in the store, and only
 * then works out the suffix. The text is handled as QString so that positions count characters and
 * not UTF-8 bytes.
 */
#include "press/IssueCode.h"

#include "platform/Regional.h"
#include "press/PressStore.h"

#include <QString>

namespace kiostra::press {

namespace {

QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Characters from position `from` (1-based), `n` of them; fewer at the end of the text.
QString mid(const QString& s, int from, int n)
{
    return s.mid(from - 1, n);
}

// 1-based position of the first "-" at or after position `from`; 0 when none.
int dashFrom(const QString& s, int from)
{
    const qsizetype i = s.indexOf(QLatin1Char('-'), from - 1);
    return i < 0 ? 0 : int(i) + 1;
}

const Notice kSuffixLayout{"Ο κωδικός έκδοσης δεν είναι σωστός", "Προσοχή στο κωδικό", MsgIcon::Critical};
const Notice kTooShort{"O κωδικός  έκδοσης δεν είναι γραμμένος σωστά", "Προσοχή στο κωδικό έκδοσης", MsgIcon::Critical};
const Notice kBadDate{"H ημερομηνία στο κωδικό  έκδοσης δεν είναι γραμμένη σωστά", "Προσοχή στο κωδικό έκδοσης",
                      MsgIcon::Critical};
const Notice kUnfinished{"Ο κωδικός έκδοσης είναι ημιτελής", "Προσοχή στο κωδικό", MsgIcon::Critical};
const Notice kDecade{"Εμημερώστε το Velmoras για να αλλάξει τη κωδικοποίηση Υπέρβαση δεκαετείας", "Προσοχή",
                     MsgIcon::Information};
const Notice kNoBarcode{"Δεν έχει οριστεί Βarcode για το έντυπο", "Προσοχή", MsgIcon::Information};

bool blank(const std::optional<std::string>& s)
{
    return !s || QString::fromStdString(*s).trimmed().isEmpty();
}

} // namespace

// Has the text of kSuffixLayout under another title, so the two notices do not compare equal.
const Notice kBadIssueCodeLayout{"Ο κωδικός έκδοσης δεν είναι σωστός", "Προσοχή", MsgIcon::Critical};

void Show(Messages& messages, const Notice& notice)
{
    messages.show(notice.text, notice.title, notice.icon);
}

// A code that is too short does not fail here: the missing parts come out empty, and "//" is left
// for an empty code.
std::string IssueDateText(std::string_view issueCode)
{
    const QString s = q(issueCode);
    return (mid(s, 6, 2) + '/' + mid(s, 8, 2) + '/' + mid(s, 10, 4)).toStdString();
}

SuffixResult CheckIssueSuffix(std::string_view issueCode)
{
    const QString code = q(issueCode).trimmed();
    const auto refuse = [](const Notice& n) { return SuffixResult{{}, n}; };
    if (dashFrom(code, 1) != 5)
        return refuse(kSuffixLayout);
    // The date ends at position 13, so a shorter code cannot hold a full year.
    if (code.size() <= 12)
        return refuse(kTooShort);
    const std::optional<QDate> date = regional::parseDate(IssueDateText(code.toStdString()));
    if (!date)
        return refuse(kBadDate);
    // The part after the date may be missing altogether, but a second dash must have a character
    // after it: "1234-05032007" passes and "1234-05032007-" is refused.
    const bool secondDash = dashFrom(code, 6) != 0;
    if (secondDash && code.size() <= 14)
        return refuse(kUnfinished);
    // Positions 12 and 13 are the last two digits of the year.
    const int yy = mid(code, 12, 2).toInt();
    if (yy >= 10)
        return refuse(kDecade);
    // For "1234-05032007-2" this is 3*372 + 7*744 + 5 = 6329, padded to "06329", and the final "2"
    // makes the suffix "063292". The largest value, for 31 December of a year ending in 09, is
    // 11191, so five digits are always enough.
    const int n = date->month() * 372 + yy * 744 + date->day();
    QString suffix = QString::number(n).rightJustified(5, QLatin1Char('0'));
    // Only a code of exactly 15 characters with a second dash gives its own final character; any
    // other accepted code gets "0".
    suffix += (code.size() == 15 && secondDash) ? code.at(14) : QChar(u'0');
    return {suffix.toStdString(), std::nullopt};
}

std::string IssueSuffix(std::string_view issueCode, Messages& messages)
{
    SuffixResult r = CheckIssueSuffix(issueCode);
    if (r.refusal)
        Show(messages, *r.refusal);
    return r.suffix;
}

// Looks at the code untrimmed, so a leading blank fails here although CheckIssueSuffix would trim
// it. Nothing is asked of what follows position 14; a code ending in its second dash passes and is
// refused later by CheckIssueSuffix.
bool IssueCodeLayoutOk(std::string_view issueCode)
{
    const QString s = q(issueCode);
    return dashFrom(s, 1) == 5 && dashFrom(s, 6) == 14;
}

std::string PublicationCodeOf(std::string_view issueCode)
{
    const QString s = q(issueCode);
    const qsizetype i = s.indexOf(QLatin1Char('-'));
    return i < 0 ? std::string() : s.left(i).toStdString();
}

std::string ItemCodeOf(const Publication& publication, std::string_view issueCode)
{
    if (blank(publication.barcode))
        return {};
    const SuffixResult r = CheckIssueSuffix(issueCode);
    // The barcode is joined as stored: blank() trims only a copy for its test.
    return r.refusal ? std::string() : *publication.barcode + r.suffix;
}

IssueLookup LookupIssueCode(Database& db, std::string_view issueCode, Messages& messages)
{
    IssueLookup result;
    if (!IssueCodeLayoutOk(issueCode)) {
        Show(messages, kBadIssueCodeLayout);
        return result;
    }
    result.publication = PressStore(db).publicationByCode(PublicationCodeOf(issueCode));
    // Returns without a message, since `found` stays false and tells the caller to show its own.
    if (!result.publication)
        return result;
    if (blank(result.publication->barcode)) {
        Show(messages, kNoBarcode);
        return result;
    }
    // Set before the suffix is checked, so a refused date or year leaves `found` true with an
    // empty itemCode. Callers must test itemCode before using it.
    result.found = true;
    const std::string suffix = IssueSuffix(issueCode, messages);
    if (!suffix.empty())
        result.itemCode = *result.publication->barcode + suffix;
    return result;
}

} // namespace kiostra::press
