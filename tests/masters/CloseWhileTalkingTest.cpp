// The windows of the store's settings that talk to the register (the store details' connection
// test, the departments sent to it), closed while the register is slow to answer: on the SP300
// emulator over a pty, which answers the first status question a second late.
#include "tests/masters/MastersFixture.h"

#include "fiscal/Sp300Driver.h"
#include "masters/MasterWindows.h"
#include "masters/StoreDetailsWindow.h"
#include "platform/Settings.h"
#include "tests/fiscal/RegisterEmulators.h"
#include "tests/support/ShownWindow.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace kiostra::test {
namespace {

// Runs the windows against an emulated register whose first status answer comes a second late.
// That opens a gap in which a close can be asked while the window is still waiting.
class CloseWhileTalking : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        setenv("KIOSTRA_COM1", reg.devicePath().c_str(), 1);
        // exchange returns the old value, so only the first status request after talking was
        // cleared sleeps. The flag is set before the sleep, which lets the test see that the
        // register is being waited for.
        reg.script = [this](const std::string& request, int) -> std::optional<Answer> {
            if (Sp300Emulator::command(request) == sp300::Status && !talking.exchange(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return std::nullopt;
        };
        // One department only, hence the single Department command expected when the departments
        // are sent.
        db().execute("INSERT INTO kathgories_eidvn (einaiDiagrameno, aa, kvdikos, perigrafh, fpa_kathgorias, "
                     "fpa_kathgorias_text, tmhma_mhxanhs) VALUES (0, 1, '1', 'ΤΥΠΟΣ', 5, '0', 4)");
    }
    void TearDown() override
    {
        unsetenv("KIOSTRA_COM1");
        MastersTest::TearDown();
    }
    // Counts over the emulator's whole request list, so a case has to subtract the count taken
    // before it.
    size_t departmentsSent() const
    {
        size_t n = 0;
        for (const std::string& f : reg.requests())
            n += Sp300Emulator::command(f) == sp300::Department;
        return n;
    }

    Sp300Emulator reg;
    // Set in the emulator's script and read by the test's timer, hence atomic.
    std::atomic<bool> talking{false};
};

// A close asked while the register has not answered waits: the window stays until the talk is
// over and its outcome told, then closes.
TEST_F(CloseWhileTalking, TheWindowClosesOnlyOnceTheRegisterHasAnswered)
{
    const std::string connected = "Η σύνδεση με την ταμειακή είναι επιτυχής";
    const std::string programmingAsked = "Να γίνει  ο προγραμματισμός των τμημάτων;";
    const std::string vatAsked = "Να γίνει και προγραμματισμός των συντελεστών ΦΠΑ;";
    // Closes through the QWindow, the way a close from the window system arrives, instead of
    // calling the dialog itself.
    const auto closeBox = [](QDialog& w) { w.windowHandle()->close(); };
    const auto f12 = [](QDialog& w) {
        qt_handleKeyEvent(w.windowHandle(), QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        qt_handleKeyEvent(w.windowHandle(), QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
    };
    const auto storeDetails = [this] {
        auto w = std::make_unique<masters::StoreDetailsWindow>(context_, messages_);
        w->findChild<QRadioButton*>("SSOption1_0")->setChecked(true); // COM1
        settings::save("Zentara", "Stoixeia", "TyPosTameiakhsMhxanhs", "1");
        return std::unique_ptr<QDialog>(std::move(w));
    };
    const auto departments = [this] {
        settings::save("Zentara", "Stoixeia", "UyraTameiakhs", "1");
        return std::unique_ptr<QDialog>(masters::MakeDepartmentsWindow(context_, messages_));
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        int talkButton;
        std::vector<MsgResult> answers;
        std::function<void(QDialog&)> ask;
        std::vector<std::string> told;
        size_t departments;
    };
    // For the departments, Ok accepts the programming and No declines the VAT rates. Both
    // questions must be told, in that order, and the department still has to reach the register.
    const Case cases[] = {
        {"the connection test, the close box", storeDetails, 4, {}, closeBox, {connected}, 0},
        {"the departments sent, the close box",
         departments,
         5,
         {MsgResult::Ok, MsgResult::No},
         closeBox,
         {programmingAsked, vatAsked},
         1},
        {"the departments sent, F12",
         departments,
         5,
         {MsgResult::Ok, MsgResult::No},
         f12,
         {programmingAsked, vatAsked},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arms the slow answer again, which would otherwise come in the first case only.
        talking = false;
        const size_t sentBefore = departmentsSent();
        messages_.shown.clear();
        messages_.answers.assign(c.answers.begin(), c.answers.end());
        std::unique_ptr<QDialog> w = c.make();
        ASSERT_TRUE(ShownActive(w.get()));
        bool asked = false, shownAfterAsk = false;
        QTimer poll;
        // Asks once, while the register is silent: a poll every 5 ms is short against the second
        // of delay. Visibility is read right after the ask, when the window must still be up
        // because the close has to wait.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!talking || asked)
                return;
            asked = true;
            c.ask(*w);
            shownAfterAsk = w->isVisible();
        });
        poll.start(5);
        button(*w, c.talkButton)->click();
        // Events go on running during this wait, so the postponed close can take place. Requiring
        // asked as well keeps a window that closed by itself from passing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !w->isVisible(); }, 10000));
        EXPECT_TRUE(shownAfterAsk);
        std::vector<std::string> told;
        for (const auto& m : messages_.shown)
            told.push_back(m.text);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(departmentsSent() - sentBefore, c.departments);
    }
}

} // namespace
} // namespace kiostra::test
