#include "widgets/QtMessages.h"

#include "widgets/KeptKeys.h"
#include "widgets/WindowSystemFocus.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace kiostra {

namespace {

const char* captionOf(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return "OK";
    case MsgResult::Cancel: return "Άκυρο";
    case MsgResult::Abort: return "Τερματισμός";
    case MsgResult::Retry: return "Επανάληψη";
    case MsgResult::Ignore: return "Παράβλεψη";
    case MsgResult::Yes: return "Ναι";
    case MsgResult::No: return "Όχι";
    }
    return "OK";
}

QMessageBox::ButtonRole roleOf(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok:
    case MsgResult::Retry: return QMessageBox::AcceptRole;
    case MsgResult::Cancel:
    case MsgResult::Abort: return QMessageBox::RejectRole;
    case MsgResult::Yes: return QMessageBox::YesRole;
    case MsgResult::No: return QMessageBox::NoRole;
    case MsgResult::Ignore: return QMessageBox::ActionRole;
    }
    return QMessageBox::AcceptRole;
}

QMessageBox::Icon iconOf(MsgIcon i)
{
    switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A message shown while the cashier is at another till (another program's window has the
// keyboard) would take that till's keyboard: a window manager gives a modal window the keyboard
// its program asks for. It waits, the program running its events, until the cashier is back at
// one of the program's windows. The program's first window takes no other's keyboard.
void WaitForTheCashier()
{
    constexpr int kLookMs = 50;
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::none_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); }) ||
        !KeyboardWithAnotherProgram())
        return;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop] {
        if (!KeyboardWithAnotherProgram())
            loop.quit();
    });
    look.start(kLookMs);
    loop.exec();
}

} // namespace

MsgResult QtMessages::show(const MessageRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No screen to ask on: log and take the default button.
        return LoggedMessages().show(request);
    }
    // Keys typed before the message showed are not its answer: those still waiting are dropped,
    // and the message says so; the keeper drops a scan typed over it.
    KeepKeysForEveryWindow();
    WaitForTheCashier();
    MessageRequest told = request;
    if (DropKeptKeysForMessage() && told.text.find(kTypedMeanwhileNotKept) == std::string::npos)
        told.text += std::string("\r") + kTypedMeanwhileNotKept;
    QMessageBox box;
    box.setIcon(iconOf(told.icon));
    box.setWindowTitle(QString::fromStdString(told.title.empty() ? std::string(kProgramTitle) : told.title));
    box.setText(QString::fromStdString(told.text));
    // A message box is as wide as its text; a title longer than a short question would be cut
    // by the window manager. The box is widened to the title in the title bar's bold font, with
    // room for the bar's icon and buttons.
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int titleWidth = fm.horizontalAdvance(box.windowTitle()) + 5 * fm.height() + 16;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());

    const auto answers = answersOf(request.buttons);
    std::vector<std::pair<QAbstractButton*, MsgResult>> made;
    QAbstractButton* escape = nullptr;
    for (MsgResult a : answers) {
        QPushButton* b = box.addButton(QString::fromUtf8(captionOf(a)), roleOf(a));
        made.emplace_back(b, a);
        if (a == MsgResult::Cancel || (answers.size() == 1))
            escape = b;
    }
    const int d = request.defaultButton - 1;
    box.setDefaultButton(static_cast<QPushButton*>(made[(d >= 0 && d < static_cast<int>(made.size())) ? d : 0].first));
    if (escape)
        box.setEscapeButton(escape);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [b, a] : made)
        if (b == clicked)
            return a;
    return defaultAnswer(request);
}

} // namespace kiostra
