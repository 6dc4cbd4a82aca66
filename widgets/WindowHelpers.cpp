#include "widgets/WindowHelpers.h"

#include "common/Procs.h"
#include "platform/Environment.h"
#include "platform/Regional.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kiostra {

void CentreForm(QWidget* window)
{
    if (!window)
        return;
    const env::WorkArea area = env::workArea();
    // Qt positions in pixels, so one "twip" per pixel here; the frame is what gets centred.
    const QSize size = window->frameGeometry().size();
    const TwipPoint p =
        centredPosition(area.left, area.top, area.right, area.bottom, 1, 1, size.width(), size.height());
    window->move(p.left, p.top);
}

namespace {

// Places a window at its first show, when its layout has given it its size: centred, or at its
// designed place pulled back onto the work area as far as it would run off it.
class PlaceOnShow : public QObject {
public:
    PlaceOnShow(QWidget* window, std::optional<QPoint> designed) : QObject(window), designed_(designed)
    {
        window->installEventFilter(this);
    }
    static void place(QWidget* window, std::optional<QPoint> designed)
    {
        if (!designed) {
            CentreForm(window);
            return;
        }
        const env::WorkArea a = env::workArea();
        const QSize size = window->frameGeometry().size();
        const int left = std::max(a.left, std::min(designed->x(), a.right - size.width()));
        const int top = std::max(a.top, std::min(designed->y(), a.bottom - size.height()));
        window->move(left, top);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            place(window, designed_);
            deleteLater();
        }
        return false;
    }

private:
    std::optional<QPoint> designed_;
};

class WindowControls : public QObject {
public:
    explicit WindowControls(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("kiostraWindowControls"));
        window->installEventFilter(this);
        armButtons();
        widenBoxes();
    }
    void armButtons()
    {
        for (QPushButton* b : window_->findChildren<QPushButton*>()) {
            if (armed_.contains(b))
                continue;
            b->setAutoDefault(false);
            b->installEventFilter(this);
            armed_.insert(b);
            connect(b, &QObject::destroyed, this, [this, b] { armed_.remove(b); });
        }
    }
    // Now and again before the layout first sizes the window (a box may have become digits-only
    // since), so that the window grows to hold the boxes. A minimum the window set is kept.
    void widenBoxes()
    {
        for (QLineEdit* box : window_->findChildren<QLineEdit*>()) {
            if (box->maxLength() >= 32767 || qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
                continue;
            const int set = box->minimumWidth();
            if (set != 0 && set != widened_.value(box, -1))
                continue;
            const int width = WidthForMaxLength(box);
            box->setMinimumWidth(width);
            widened_.insert(box, width);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            if (event->type() == QEvent::Polish)
                widenBoxes();
            else if (event->type() == QEvent::Show)
                armButtons();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible())
            button->click();
        return true;
    }

private:
    QWidget* window_;
    QSet<QObject*> armed_;
    QHash<const QLineEdit*, int> widened_;
};

// One filter per box carries both restrictions, so a box that is digits-only and upper-case
// refuses a letter instead of turning it into a capital. Only key presses are filtered: text
// that code sets (setText) or the clipboard brings is left as it is, as the edit styles did.
class TypingFilter : public QObject {
public:
    explicit TypingFilter(QLineEdit* box) : QObject(box), box_(box)
    {
        setObjectName(QStringLiteral("kiostraTypingFilter"));
        box->installEventFilter(this);
    }
    bool digitsOnly = false;
    bool upperCase = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_ || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        if (typed.isEmpty())
            return false;
        for (QChar c : typed)
            if (!c.isPrint())
                return false; // Backspace, Enter, Ctrl+C and the like pass
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        if (digitsOnly) {
            for (QChar c : typed)
                if (c < u'0' || c > u'9')
                    return true; // refused
        }
        if (upperCase) {
            const QString upper = typed.toUpper();
            if (upper != typed) {
                if (box_->isReadOnly())
                    return true;
                box_->insert(upper);
                return true;
            }
        }
        return false;
    }

private:
    QLineEdit* box_;
};

TypingFilter* typingFilter(QLineEdit* box)
{
    auto* f = box->findChild<TypingFilter*>(QStringLiteral("kiostraTypingFilter"), Qt::FindDirectChildrenOnly);
    return f ? f : new TypingFilter(box);
}

} // namespace

void CentreFormWhenShown(QWidget* window)
{
    if (!window)
        return;
    if (window->isVisible())
        CentreForm(window);
    else
        new PlaceOnShow(window, std::nullopt);
}

void PlaceFormWhenShown(QWidget* window, int leftTwips, int topTwips)
{
    if (!window)
        return;
    const QPoint designed(leftTwips / 15, topTwips / 15);
    if (window->isVisible())
        PlaceOnShow::place(window, designed);
    else
        new PlaceOnShow(window, designed);
}

void SetUpControls(QWidget* window)
{
    if (!window)
        return;
    if (auto* c =
            window->findChild<WindowControls*>(QStringLiteral("kiostraWindowControls"), Qt::FindDirectChildrenOnly))
        c->armButtons();
    else
        new WindowControls(window);
}

int WidthForMaxLength(const QLineEdit* box)
{
    static const QString capitals = QString::fromUtf8("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QFontMetricsF fm(box->font());
    const double perChar = AcceptsDigitsOnly(box) ? fm.horizontalAdvance(QLatin1Char('0'))
                                                  : fm.horizontalAdvance(capitals) / capitals.size();
    const QMargins m = box->textMargins();
    // The frame and the inner margin of the style, and room for the cursor.
    return int(std::ceil(perChar * box->maxLength())) + m.left() + m.right() + 2 * 2 + 2 * 2 + 2;
}

void SetDigitsOnly(QLineEdit* box)
{
    if (box)
        typingFilter(box)->digitsOnly = true;
}

void SetUpperCase(QLineEdit* box)
{
    if (box)
        typingFilter(box)->upperCase = true;
}

bool AcceptsDigitsOnly(const QLineEdit* box)
{
    const auto* f = box
        ? box->findChild<TypingFilter*>(QStringLiteral("kiostraTypingFilter"), Qt::FindDirectChildrenOnly)
        : nullptr;
    return f && f->digitsOnly;
}

void SetListBoxExtent(QListWidget* list)
{
    // The report lists hold lines wider than the list: let the user scroll sideways to them
    // instead of cutting them with an ellipsis.
    if (!list)
        return;
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setTextElideMode(Qt::ElideNone);
    list->setWordWrap(false);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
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
        // A box being destroyed still sends events (focus leaving it) but is no line edit any more.
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box)
            return false;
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
            if (auto* box = qobject_cast<QLineEdit*>(watched))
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

} // namespace kiostra
