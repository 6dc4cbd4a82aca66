#include "items/MaintenanceCommon.h"

#include "common/SharedState.h"
#include "platform/GreekText.h"
#include "platform/Regional.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace kiostra::items {

std::unique_ptr<Database> OpenStoreDatabase()
{
    return Database::open(currentStorePath());
}

Outcome RunGuarded(Messages& messages, const std::function<void()>& body)
{
    try {
        body();
        return Outcome::Done;
    } catch (const DbError& e) {
        messages.show(std::to_string(e.number()) + " " + e.what(), kDefaultTitle, MsgIcon::Critical);
    } catch (const regional::VbError& e) {
        messages.show(std::to_string(e.number()) + " " + e.what(), kDefaultTitle, MsgIcon::Critical);
    } catch (const std::exception& e) {
        messages.show(std::to_string(dberr::General) + " " + e.what(), kDefaultTitle, MsgIcon::Critical);
    }
    return Outcome::Failed;
}

bool AskYesNo(Messages& messages, const std::string& text, const std::string& title)
{
    return messages.show(text, title, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
}

char32_t DateBoxKey(char32_t typed, char32_t extraAllowed)
{
    if ((typed >= U'0' && typed <= U'9') || typed == 8 || typed == extraAllowed)
        return typed;
    return U'-';
}

std::string NormaliseDateText(const std::string& text)
{
    if (auto d = regional::parseDate(text))
        return regional::formatDate(*d);
    return text;
}

namespace {

class DateBoxFilter : public QObject {
public:
    DateBoxFilter(QLineEdit* box, char32_t extra) : QObject(box), extra_(extra) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (text.size() == 1 && text.at(0).isPrint()) {
                const char32_t typed = text.at(0).unicode();
                if (DateBoxKey(typed, extra_) != typed) {
                    box->insert(QStringLiteral("-"));
                    return true;
                }
            }
        } else if (event->type() == QEvent::FocusOut) {
            const std::string now = box->text().toStdString();
            const std::string rewritten = NormaliseDateText(now);
            if (rewritten != now)
                box->setText(QString::fromStdString(rewritten));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    char32_t extra_;
};

class SelectAllFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void MakeDateBox(QLineEdit* box, char32_t extraAllowed)
{
    box->setMaxLength(10);
    box->installEventFilter(new DateBoxFilter(box, extraAllowed));
    SelectOnFocus(box);
}

void SelectOnFocus(QLineEdit* box)
{
    box->installEventFilter(new SelectAllFilter(box));
}

} // namespace kiostra::items
