// The issue code "xxxx-DDMMYYYY-z": its suffix, the item code and the refusals, in the order
// the checks run.
#include "press/IssueCode.h"
#include "tests/press/PressFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace kiostra::test {
namespace {

using press::CheckIssueSuffix;

struct SuffixCase {
    const char* code;
    const char* suffix;
};

TEST(IssueSuffix, BuildsFiveDigitsAndTheFinalCharacter)
{
    const SuffixCase cases[] = {
        {"1234-05032005-1", "048411"}, // 3*372 + 5*744 + 5 = 4841
        {"1234-01012000-0", "003730"}, // 373, padded
        {"1234-31122009-9", "111919"}, // 11191, five digits already
        {"1234-05031905-1", "048411"}, // only the last two digits of the year count
        {"1234-05032005-2", "048412"}, // the final character keeps same-day issues apart
        {"1234-01032000-Α", "01117Α"}, // the final character may be a Greek letter
        {"1234-01012001-Α", "01117Α"}, // same day, same month + 2*YY: same suffix
        {"1234-15122004-X", "07455X"},     {"1234-15022009-X", "07455X"},
        {"1234-05032005", "048410"},       // no final part: "0"
        {"  1234-05032005-7  ", "048417"}, // blanks around are trimmed
        {"ΤΑ12-05032005-1", "048411"},     // positions are characters, not bytes
    };
    for (const auto& c : cases) {
        const auto r = CheckIssueSuffix(c.code);
        EXPECT_FALSE(r.refusal) << c.code << ": " << r.refusal->text;
        EXPECT_EQ(r.suffix, c.suffix) << c.code;
    }
}

TEST(IssueSuffix, WithinOneYearNoTwoDatesShareASuffix)
{
    std::set<std::string> seen;
    for (QDate d(2005, 1, 1); d.year() == 2005; d = d.addDays(1)) {
        const std::string code = "1234-" + d.toString("ddMMyyyy").toStdString() + "-1";
        EXPECT_TRUE(seen.insert(CheckIssueSuffix(code).suffix).second) << code;
    }
}

struct RefusalCase {
    const char* code;
    const char* text;
    const char* title;
    MsgIcon icon;
};

TEST(IssueSuffix, RefusesInTheOrderOfItsChecks)
{
    const RefusalCase cases[] = {
        {"123-05032005-12", "Ο κωδικός έκδοσης δεν είναι σωστός", "Προσοχή στο κωδικό", MsgIcon::Critical},
        {"12345-05032005", "Ο κωδικός έκδοσης δεν είναι σωστός", "Προσοχή στο κωδικό", MsgIcon::Critical},
        {"1234-0503200", "O κωδικός  έκδοσης δεν είναι γραμμένος σωστά", "Προσοχή στο κωδικό έκδοσης",
         MsgIcon::Critical},
        // A code too short is refused as such even when its date is wrong as well.
        {"1234-3102200", "O κωδικός  έκδοσης δεν είναι γραμμένος σωστά", "Προσοχή στο κωδικό έκδοσης",
         MsgIcon::Critical},
        {"1234-31022005-1", "H ημερομηνία στο κωδικό  έκδοσης δεν είναι γραμμένη σωστά", "Προσοχή στο κωδικό έκδοσης",
         MsgIcon::Critical},
        {"1234-AB032005-1", "H ημερομηνία στο κωδικό  έκδοσης δεν είναι γραμμένη σωστά", "Προσοχή στο κωδικό έκδοσης",
         MsgIcon::Critical},
        {"1234-05032005-", "Ο κωδικός έκδοσης είναι ημιτελής", "Προσοχή στο κωδικό", MsgIcon::Critical},
        // A wrong date goes before an unfinished code.
        {"1234-31022005-", "H ημερομηνία στο κωδικό  έκδοσης δεν είναι γραμμένη σωστά", "Προσοχή στο κωδικό έκδοσης",
         MsgIcon::Critical},
        {"1234-05032010-1", "Εμημερώστε το Velmoras για να αλλάξει τη κωδικοποίηση Υπέρβαση δεκαετείας", "Προσοχή",
         MsgIcon::Information},
        {"1234-05031999-1", "Εμημερώστε το Velmoras για να αλλάξει τη κωδικοποίηση Υπέρβαση δεκαετείας", "Προσοχή",
         MsgIcon::Information},
    };
    for (const auto& c : cases) {
        ScriptedMessages messages;
        EXPECT_EQ(press::IssueSuffix(c.code, messages), "") << c.code;
        ASSERT_EQ(messages.shown.size(), 1u) << c.code;
        EXPECT_EQ(messages.last().text, c.text) << c.code;
        EXPECT_EQ(messages.last().title, c.title) << c.code;
        EXPECT_EQ(messages.last().icon, c.icon) << c.code;
    }
}

TEST(IssueSuffix, DateTextIsTakenFromTheFixedPositions)
{
    EXPECT_EQ(press::IssueDateText("1234-05032005-1"), "05/03/2005");
    EXPECT_EQ(press::IssueDateText("ΤΑ12-31122009-Α"), "31/12/2009");
}

class IssueLookupTest : public PressTest {};

TEST_F(IssueLookupTest, FindsThePublicationAndBuildsTheItemCode)
{
    const auto r = press::LookupIssueCode(db(), "1234-05032005-1", messages_);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.itemCode, "520123456048411");
    ASSERT_TRUE(r.publication);
    EXPECT_EQ(r.publication->title, "ΚΑΘΗΜΕΡΙΝΗ");
    EXPECT_DOUBLE_EQ(r.publication->price, 1.5);
    EXPECT_TRUE(r.publication->watchMinimum);
    EXPECT_EQ(r.publication->minimum, 3);
    EXPECT_DOUBLE_EQ(r.publication->commission, 12.5);
    EXPECT_EQ(r.publication->networkBarcode, "N1234");
    EXPECT_TRUE(messages_.shown.empty());

    // The publication code compares without case, as the index does.
    const auto greek = press::LookupIssueCode(db(), "τα12-05032005-1", messages_);
    EXPECT_EQ(greek.itemCode, "52077048411");
}

TEST_F(IssueLookupTest, EachFailureLeavesNoItemCode)
{
    struct Case {
        const char* code;
        bool found;
        bool publication;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"123-05032005-12", false, false, {"Ο κωδικός έκδοσης δεν είναι σωστός"}},
        {"12345-05032005", false, false, {"Ο κωδικός έκδοσης δεν είναι σωστός"}},
        // A code without its final part fails the layout here, though its suffix would pass.
        {"1234-05032005", false, false, {"Ο κωδικός έκδοσης δεν είναι σωστός"}},
        {"9999-05032005-1", false, false, {}},
        // Blank barcode: the message, and the publication's data still handed back.
        {"0815-05032005-1", false, true, {"Δεν έχει οριστεί Βarcode για το έντυπο"}},
        // Found, but the suffix refused: true with an empty item code, after that message.
        {"1234-05032010-1", true, true, {"Εμημερώστε το Velmoras για να αλλάξει τη κωδικοποίηση Υπέρβαση δεκαετείας"}},
        {"1234-31022005-1", true, true, {"H ημερομηνία στο κωδικό  έκδοσης δεν είναι γραμμένη σωστά"}},
    };
    for (const auto& c : cases) {
        messages_.shown.clear();
        const auto r = press::LookupIssueCode(db(), c.code, messages_);
        EXPECT_EQ(r.found, c.found) << c.code;
        EXPECT_EQ(r.publication.has_value(), c.publication) << c.code;
        EXPECT_EQ(r.itemCode, "") << c.code;
        std::vector<std::string> texts;
        for (const auto& m : messages_.shown)
            texts.push_back(m.text);
        EXPECT_EQ(texts, c.texts) << c.code;
    }
    EXPECT_EQ(messages_.shown.back().title, "Προσοχή στο κωδικό έκδοσης");
}

TEST_F(IssueLookupTest, ItemCodeIsRebuiltSilentlyFromAnyCode)
{
    const auto p = press::PressStore(db()).publicationByCode("1234");
    ASSERT_TRUE(p);
    EXPECT_EQ(press::ItemCodeOf(*p, "1234-05032005-1"), "520123456048411");
    EXPECT_EQ(press::ItemCodeOf(*p, "1234-05032010-1"), "");
    const auto blank = press::PressStore(db()).publicationByCode("0815");
    EXPECT_EQ(press::ItemCodeOf(*blank, "0815-05032005-1"), "");
}

} // namespace
} // namespace kiostra::test
