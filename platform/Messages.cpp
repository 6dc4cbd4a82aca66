#include "platform/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QtDebug>
#include <atomic>
#include <utility>
#include <vector>

namespace kiostra {

namespace {

std::atomic<Messages*> g_override{nullptr};

// The answers of a box's buttons, left to right.
std::vector<MsgResult> answersOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {MsgResult::Ok};
    case MsgButtons::OkCancel: return {MsgResult::Ok, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    }
    return {MsgResult::Ok};
}

MsgResult defaultAnswer(const MessageRequest& r)
{
    const auto answers = answersOf(r.buttons);
    const int i = r.defaultButton - 1;
    return (i >= 0 && i < static_cast<int>(answers.size())) ? answers[i] : answers.front();
}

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

} // namespace

MsgResult Messages::show(const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons, int defaultButton)
{
    MessageRequest r;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return show(r);
}

Messages& Messages::instance()
{
    static QtMessages real;
    Messages* m = g_override.load();
    return m ? *m : real;
}

void Messages::setInstance(Messages* messages)
{
    g_override.store(messages);
}

MsgResult QtMessages::show(const MessageRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No screen to ask on: log and take the default button.
        qWarning().noquote() << "message box without a screen:" << QString::fromStdString(request.text);
        return defaultAnswer(request);
    }
    QMessageBox box;
    box.setIcon(iconOf(request.icon));
    box.setWindowTitle(QString::fromStdString(request.title.empty() ? std::string(kProgramTitle) : request.title));
    box.setText(QString::fromStdString(request.text));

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
    box.setDefaultButton(static_cast<QPushButton*>(
        made[(d >= 0 && d < static_cast<int>(made.size())) ? d : 0].first));
    if (escape)
        box.setEscapeButton(escape);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [b, a] : made)
        if (b == clicked)
            return a;
    return defaultAnswer(request);
}

MsgResult ScriptedMessages::show(const MessageRequest& request)
{
    shown.push_back(request);
    if (!answers.empty()) {
        const MsgResult a = answers.front();
        answers.pop_front();
        return a;
    }
    return defaultAnswer(request);
}

} // namespace kiostra
