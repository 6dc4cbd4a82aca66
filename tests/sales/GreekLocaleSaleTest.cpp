// A till on a Greek desktop: the C library's decimal comma must change neither what is stored
// nor a byte of what reaches the register.
#include "SalesFixture.h"

#include "platform/Regional.h"
#include "sales/SalesWindow.h"
#include "tests/fiscal/RegisterEmulators.h"
#include "tests/support/NumericLocale.h"

#include <QLineEdit>
#include <QTableWidget>

#include <cstdlib>
#include <functional>
#include <memory>

namespace kiostra::test {
namespace {

// Sells the same two receipts twice for each register model, once under the C numeric locale and
// once under the Greek one, and compares what each run leaves behind. A run fills one Outcome with
// the frames the emulated register received, the stored figures as text and a total read off the
// window. Both runs share one database and one sequence counter, so each begins by putting these
// back to the same start. A separate test checks the plain number conversions directly under the
// Greek locale.
struct Outcome {
    std::vector<std::string> frames;
    std::vector<std::string> stored; // every figure of the heads and lines, as text
    double firstTotal = 0;
    std::string shownTotal; // the grand total box of the second sale before it is issued
};

// sell() sets no locale itself: the caller must hold a numeric scope open around the whole call.
class GreekLocaleSale : public SalesTest {
protected:
    // Two receipts on the register of `model`: A1 with 10 % off plus B2 (12,62), then three of
    // an item priced to four decimals.
    Outcome sell(const char* model, const std::function<std::unique_ptr<PtyRegister>()>& makeRegister)
    {
        db->execute("DELETE FROM Timologio");
        db->execute("DELETE FROM Eidh_timologioy");
        // Three of these come to 3.7035, a figure with more decimals than a price in cents has.
        db->execute("UPDATE Eidos SET timh_pvlhshs = 1.2345 WHERE Kvdikos = 'E5'");
        db->execute("UPDATE Posothta_eidvn SET synolo_posothtas = 10");
        SerenaSequence = 0; // the frames of both runs carry the same sequence numbers
        std::unique_ptr<PtyRegister> reg = makeRegister();
        // Set before the window is built and replaced on each run, as each emulator has its own
        // device path.
        setenv("KIOSTRA_COM1", reg->devicePath().c_str(), 1);
        set("YparxeiTameiakh", "0");
        set("EinaiToKentriko", "False");
        set("TyPosTameiakhsMhxanhs", model);
        set("UyraTameiakhs", "1");

        Outcome out;
        {
            sales::SalesWindow w(context, messages);
            w.registerTiming.sp300LinePauseMs = 5;
            w.paymentPrompt = [](const std::string&) { return sales::PaymentAnswer{true, 0, 0}; };
            EXPECT_TRUE(w.load());
            auto* grid = w.findChild<QTableWidget*>("Grid1_0");
            auto type = [grid](int r, int c, const char* t) {
                grid->setCurrentCell(r, c);
                grid->item(r, c)->setText(t);
            };
            type(1, 1, "A1");
            type(1, 9, "10");
            type(2, 1, "B2");
            w.issueAction();
            // Row 1 is typed into again, so this relies on the first issue having left an empty
            // grid.
            type(1, 1, "E5");
            type(1, 5, "3");
            out.shownTotal = w.findChild<QLineEdit*>("Text1_14")->text().toStdString();
            w.issueAction();
            // The message text is evaluated only when the check fails, so last() is not called on
            // an empty list.
            EXPECT_TRUE(messages.shown.empty()) << messages.last().text;
        }
        unsetenv("KIOSTRA_COM1");
        out.frames = reg->requests();
        auto heads = db->openQuery("SELECT * FROM Timologio ORDER BY AA");
        EXPECT_EQ(heads->recordCount(), 2);
        // Read before the loop, while the cursor is still on the first receipt.
        out.firstTotal = heads->field("Synolikh_ajia").toDouble();
        for (; !heads->eof(); heads->moveNext())
            for (const char* f :
                 {"Synolikh_ajia", "Fpa4_olikh_ajia", "FPa4_Fpa", "Fpa16_Olikh_ajia", "Fpa16_Fpa", "SynolikhAjiaSeDrx"})
                out.stored.push_back(f + ("=" + heads->field(f).toText()));
        // The column name goes in front of each figure, so a mismatch shows which column differs.
        for (auto lines = db->openQuery("SELECT * FROM Eidh_timologioy ORDER BY AA"); !lines->eof(); lines->moveNext())
            for (const char* f : {"timh_xvris_fpa", "AjiaProThsEkptvshs", "PosostoEkptvshs", "AjiaEkptvshs",
                                  "Ajia_meta_thn_ekptvsh", "AjiaFPA", "ajiaSeEyro"})
                out.stored.push_back(f + ("=" + lines->field(f).toText()));
        return out;
    }
};

TEST_F(GreekLocaleSale, StoresAndSendsTheSameBytesAsUnderC)
{
    {
        // Without the Greek locale both runs would be alike and the comparisons would prove
        // nothing, so the test is skipped.
        GreekNumericScope probe;
        if (!probe.active())
            GTEST_SKIP() << "el_GR.UTF-8 is not generated on this machine (localedef -i el_GR -f UTF-8 el_GR.UTF-8)";
    }
    struct Case {
        const char* model;
        std::function<std::unique_ptr<PtyRegister>()> make;
    };
    const Case cases[] = {
        {"1", [] { return std::make_unique<Sp300Emulator>(); }},
        {"2", [] { return std::make_unique<SerenaEmulator>(); }},
        {"3", [] { return std::make_unique<EpsonEmulator>(); }},
    };
    for (const auto& c : cases) {
        Outcome plain;
        {
            CNumericScope scope;
            plain = sell(c.model, c.make);
        }
        Outcome greek;
        {
            GreekNumericScope scope;
            greek = sell(c.model, c.make);
        }
        // Checked against a fixed figure too, since two runs wrong in the same way would still be
        // equal.
        EXPECT_DOUBLE_EQ(plain.firstTotal, 12.62) << c.model;
        EXPECT_DOUBLE_EQ(greek.firstTotal, 12.62) << c.model;
        EXPECT_EQ(greek.shownTotal, plain.shownTotal) << c.model;
        EXPECT_EQ(greek.stored, plain.stored) << c.model;
        // Two empty lists of frames would also compare equal.
        EXPECT_GT(plain.frames.size(), 4u) << c.model; // the receipts reached the register
        EXPECT_EQ(greek.frames, plain.frames) << c.model;
    }
}

TEST(GreekNumericLocale, PlainConversionsIgnoreIt)
{
    GreekNumericScope scope;
    if (!scope.active())
        GTEST_SKIP() << "el_GR.UTF-8 is not generated on this machine";
    // 12.625 is exact in binary, so this is a true half and must go up; rounding half to even
    // would give 12.62.
    EXPECT_EQ(regional::rounded(12.625, 2), 12.63);
    // A conversion that expects a decimal comma would stop at the point and give 12.
    EXPECT_EQ(regional::parsePlain("12.34"), 12.34);
    EXPECT_EQ(regional::plainText(2.5), "2.5");
    EXPECT_EQ(regional::fixedText(3, 6), "3.000000");
    // The sum is really 0.30000000000000004; fifteen significant digits drop the tail.
    EXPECT_EQ(regional::generalText(0.1 + 0.2, 15), "0.3");
    EXPECT_EQ(Value(2.5).toText(), "2.5");
}

} // namespace
} // namespace kiostra::test
