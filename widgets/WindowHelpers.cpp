#include "widgets/WindowHelpers.h"

#include "widgets/KeptKeys.h"

#include "common/Procs.h"
#include "platform/Environment.h"
#include "platform/Regional.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>

namespace kiostra {

namespace {

// The window's frame: title bar and border as the window system reports them, or none while it
// reports a frame that does not hold the window (under X a window manager's frame is for a
// moment 1 x 1 pixel while it takes the window in).
QMargins frameMargins(const QWidget* window)
{
    auto sane = [](const QMargins& m) {
        return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 && m.left() + m.right() < 200 &&
            m.top() + m.bottom() < 200;
    };
    // The window system's own answer is fresher than the widget's copy, which is updated only
    // when the window moves or is resized.
    if (const QWindow* handle = window->windowHandle(); handle && window->isVisible())
        if (const QMargins m = handle->frameMargins(); sane(m))
            return m;
    const QRect f = window->frameGeometry();
    const QRect g = window->geometry();
    const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    return sane(m) ? m : QMargins();
}

QSize frameSize(const QWidget* window)
{
    const QMargins m = frameMargins(window);
    return window->size().grownBy(m);
}

// Puts the frame's top-left corner at `p`. A window on the screen is placed by its client area,
// from the frame the window system reports now: the widget's own conversion may still use a
// frame from before the window manager took the window in.
void moveFrameTo(QWidget* window, QPoint p)
{
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible() || !handle->isExposed()) {
        // Not yet on the screen: the position goes with the window as where its frame belongs.
        window->move(p);
        return;
    }
    const QMargins m = frameMargins(window);
    handle->setPosition(p + QPoint(m.left(), m.top()));
}

} // namespace

void CentreForm(QWidget* window)
{
    if (!window)
        return;
    const env::WorkArea area = env::workArea();
    // Qt positions in pixels, so one "twip" per pixel here; the frame is what gets centred.
    const QSize size = frameSize(window);
    const TwipPoint p =
        centredPosition(area.left, area.top, area.right, area.bottom, 1, 1, size.width(), size.height());
    moveFrameTo(window, QPoint(p.left, p.top));
}

namespace {

// Places a window at its first show, before the window system maps it, and again each time its
// frame changes (a window manager adds its title bar and border only after the map, at a moment
// of its own; a layout may still grow the window): the placement never depends on when the frame
// arrives. A move by the user leaves the frame as it was and so is kept.
class PlaceOnShow : public QObject {
public:
    PlaceOnShow(QWidget* window, std::function<void(QWidget*)> place) : QObject(window), place_(std::move(place))
    {
        setObjectName(QStringLiteral("kiostraPlaceOnShow"));
        window->installEventFilter(this);
        poll_.setInterval(50);
        connect(&poll_, &QTimer::timeout, this, [this, window] {
            if (checks_.elapsed() > 2000)
                poll_.stop();
            followFrame(window);
        });
        if (window->isVisible()) {
            shown_ = true;
            frame_ = frameMargins(window);
            size_ = frameSize(window);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (!shown_) {
                shown_ = true;
                placeNow(window);
                // No event tells when a window manager has published the frame: look again for
                // a while, then on every move, resize, activation and paint.
                checks_.start();
                poll_.start();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::Paint: followFrame(window); break;
        default: break;
        }
        return false;
    }

private:
    void followFrame(QWidget* window)
    {
        if (shown_ && !placing_ && (frameMargins(window) != frame_ || frameSize(window) != size_))
            placeNow(window);
    }
    void placeNow(QWidget* window)
    {
        placing_ = true;
        place_(window);
        placing_ = false;
        frame_ = frameMargins(window);
        size_ = frameSize(window);
    }

    std::function<void(QWidget*)> place_;
    QMargins frame_;
    QSize size_;
    QTimer poll_;
    QElapsedTimer checks_;
    bool shown_ = false;
    bool placing_ = false;
};

void placeAtDesign(QWidget* window, QPoint designed)
{
    const env::WorkArea a = env::workArea();
    const QSize size = frameSize(window);
    const int left = std::max(a.left, std::min(designed.x(), a.right - size.width()));
    const int top = std::max(a.top, std::min(designed.y(), a.bottom - size.height()));
    moveFrameTo(window, QPoint(left, top));
}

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
        for (QAbstractButton* b : window_->findChildren<QAbstractButton*>()) {
            if (armed_.contains(b))
                continue;
            if (auto* push = qobject_cast<QPushButton*>(b))
                push->setAutoDefault(false);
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
        if (event->type() == QEvent::Shortcut)
            return accessKey(qobject_cast<QAbstractButton*>(watched), static_cast<QShortcutEvent*>(event));
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button)
            return false;
        if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible())
            button->click();
        return true;
    }

private:
    // A button's access key clicks it at once, as the key comes. Qt's own click on an access key
    // is animated and lands 100 ms later: an Enter or F10 typed right after it acted first (a
    // payment chosen as card by its key was stored as cash). As Qt does, a tick box or option
    // takes the focus; a key that several buttons share only moves the focus, left to Qt.
    static bool accessKey(QAbstractButton* button, const QShortcutEvent* shortcut)
    {
        if (!button || shortcut->isAmbiguous() || !button->isEnabled())
            return false;
        if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus))
            button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }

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
    int typingLimit = 0; // 0: the box's maximum length is the only limit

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
        if (typingLimit > 0 && box_->text().size() - box_->selectedText().size() + typed.size() > typingLimit)
            return true; // refused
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

// Fixes the window at its size on its first show, before the window system maps it, so the
// window manager reads the fixed size with the window's first size hints.
class KeepSizeOnShow : public QObject {
public:
    explicit KeepSizeOnShow(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            if (window_->minimumSize() != window_->maximumSize())
                window_->setFixedSize(window_->size());
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
};

class Unminimise : public QObject {
public:
    explicit Unminimise(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("kiostraComeBackWhenMinimised"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Restored once the minimise has been taken in, not inside the state change itself.
        if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized() &&
            !(window_->windowFlags() & Qt::WindowMinimizeButtonHint))
            QTimer::singleShot(0, this, [this] {
                if (!window_->isMinimized())
                    return;
                window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
                window_->raise();
                window_->activateWindow();
            });
        return false;
    }

private:
    QWidget* window_;
};

class KeyChoice : public QObject {
public:
    explicit KeyChoice(QAbstractItemView* view) : QObject(view), view_(view)
    {
        setObjectName(QStringLiteral("kiostraKeyChoice"));
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Space: {
            // The current entry, or the first while none is.
            QModelIndex index = view_->currentIndex();
            if (!index.isValid() && view_->model())
                index = view_->model()->index(0, 0, view_->rootIndex());
            if (!index.isValid())
                return false;
            view_->setCurrentIndex(index);
            emit view_->clicked(index);
            return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // A list that took the focus marks its first entry without choosing it: the first
            // arrow chooses that entry, as it would have in a list with no entry chosen yet.
            const QModelIndex shown = view_->currentIndex();
            if (shown.isValid() && view_->selectionModel() && !view_->selectionModel()->isSelected(shown)) {
                view_->setCurrentIndex(shown);
                emit view_->clicked(shown);
                return true;
            }
            [[fallthrough]];
        }
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The view moves its current entry as it takes the key, right after this filter.
            follow(view_->selectionModel());
            moving_ = true;
            QTimer::singleShot(0, this, [this] { moving_ = false; });
            return false;
        default: return false;
        }
    }

private:
    // The selection model is the view's at the time of the key: a view given a new model
    // has a new one.
    void follow(QItemSelectionModel* selection)
    {
        if (selection == followed_)
            return;
        if (followed_)
            disconnect(followed_, nullptr, this, nullptr);
        followed_ = selection;
        if (selection)
            connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
                // One choice per key: a handler that moves the entry again is not followed.
                if (moving_ && index.isValid()) {
                    moving_ = false;
                    emit view_->clicked(index);
                }
            });
    }

    QAbstractItemView* view_;
    QPointer<QItemSelectionModel> followed_;
    bool moving_ = false;
};

class KeypadComma : public QObject {
public:
    explicit KeypadComma(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("kiostraKeypadComma"));
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key from the window system reaches the window first, then its focused control.
        if (!watched->isWindowType() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::KeypadModifier) || key->key() != Qt::Key_Period)
            return false;
        QKeyEvent comma(key->type(), Qt::Key_Comma, key->modifiers(), QStringLiteral(","), key->isAutoRepeat(),
                        ushort(key->count()));
        QCoreApplication::sendEvent(watched, &comma);
        return true;
    }
};

TypingFilter* typingFilter(QLineEdit* box)
{
    auto* f = box->findChild<TypingFilter*>(QStringLiteral("kiostraTypingFilter"), Qt::FindDirectChildrenOnly);
    return f ? f : new TypingFilter(box);
}

} // namespace

void PlaceWhenShown(QWidget* window, std::function<void(QWidget*)> place)
{
    if (!window)
        return;
    if (window->isVisible())
        place(window);
    new PlaceOnShow(window, std::move(place));
}

void CentreFormWhenShown(QWidget* window)
{
    PlaceWhenShown(window, [](QWidget* w) { CentreForm(w); });
}

void PlaceFormWhenShown(QWidget* window, int leftTwips, int topTwips)
{
    const QPoint designed(leftTwips / 15, topTwips / 15);
    PlaceWhenShown(window, [designed](QWidget* w) { placeAtDesign(w, designed); });
}

void FillWorkArea(QWidget* window)
{
    // The whole window, title bar and border included, covers the work area.
    const env::WorkArea wa = env::workArea();
    const QSize border = frameSize(window) - window->size();
    moveFrameTo(window, QPoint(wa.left, wa.top));
    // Fixed at that size: a window manager then allows it no maximise.
    if (wa.right > wa.left && wa.bottom > wa.top)
        window->setFixedSize(wa.right - wa.left - border.width(), wa.bottom - wa.top - border.height());
}

void KeepSizeWhenShown(QWidget* window)
{
    if (!window)
        return;
    if (window->isVisible())
        window->setFixedSize(window->size());
    else
        new KeepSizeOnShow(window);
}

void ComeBackWhenMinimised(QWidget* window)
{
    if (window &&
        !window->findChild<Unminimise*>(QStringLiteral("kiostraComeBackWhenMinimised"), Qt::FindDirectChildrenOnly))
        new Unminimise(window);
}

void KeypadDecimalTypesComma()
{
    if (auto* application = QCoreApplication::instance(); application &&
        !application->findChild<KeypadComma*>(QStringLiteral("kiostraKeypadComma"), Qt::FindDirectChildrenOnly))
        new KeypadComma(application);
}

void SetUpControls(QWidget* window)
{
    if (!window)
        return;
    KeypadDecimalTypesComma();
    KeepKeysForEveryWindow();
    ComeBackWhenMinimised(window);
    if (auto* c =
            window->findChild<WindowControls*>(QStringLiteral("kiostraWindowControls"), Qt::FindDirectChildrenOnly))
        c->armButtons();
    else
        new WindowControls(window);
}

void TakeInputAgain(const std::function<void()>& focusNext, int rounds)
{
    if (focusNext)
        focusNext();
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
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

void ChooseWithKeys(QAbstractItemView* list)
{
    if (list && !list->findChild<KeyChoice*>(QStringLiteral("kiostraKeyChoice"), Qt::FindDirectChildrenOnly))
        new KeyChoice(list);
}

int TickEntryTextIndent(const QListWidget* list)
{
    // Laid out as the list's own delegate lays out an entry: tick box, then text.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    option.fontMetrics = QFontMetrics(list->font());
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    option.text = QStringLiteral("0");
    option.rect = QRect(0, 0, 400, option.fontMetrics.height() + 4);
    const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->frameWidth() + text.left() + textMargin;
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

void LimitTyping(QLineEdit* box, int typed, int shown)
{
    if (!box)
        return;
    box->setMaxLength(shown);
    typingFilter(box)->typingLimit = typed;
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

// Places a box's caret as the box is entered, at once: a key that already waits (typed as the
// focus moved on) then replaces the selection or follows the caret, as it would if typed later.
// Again once the box's own handling of the entry has run (a box entered by Tab selects its whole
// text itself), still before any key; and once the events of the entry have run, for what they
// undid (the press of the click that entered the box puts the caret where it landed; a window
// may fill the box right after giving it the focus), but only while no key has reached the box
// since it was entered and nothing is selected: a key typed meanwhile is never selected and
// overwritten.
class EntryCaret : public QObject {
public:
    explicit EntryCaret(QLineEdit* box) : QObject(box), box_(box)
    {
        setObjectName(QStringLiteral("kiostraEntryCaret"));
        box->installEventFilter(this);
        if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
            connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
                if (now == box_ && entering_ && untouched_)
                    place_(box_);
                entering_ = false;
            });
    }

    void entered(std::function<void(QLineEdit*)> place)
    {
        // The keyboard coming back to the box it left with its window is no entry: what was
        // typed there stays as it was, nothing of it selected for the next key to replace.
        if (std::exchange(comingBack_, false))
            return;
        place_ = std::move(place);
        place_(box_);
        untouched_ = entering_ = true;
        QTimer::singleShot(0, this, [this] {
            if (untouched_ && box_->hasFocus() && !box_->hasSelectedText())
                place_(box_);
            untouched_ = entering_ = false;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_) {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::InputMethod: untouched_ = false; break;
            case QEvent::FocusOut:
                untouched_ = false;
                leftWithWindow_ = isWindowChange(static_cast<QFocusEvent*>(event)->reason());
                break;
            case QEvent::FocusIn:
                comingBack_ = leftWithWindow_ && isWindowChange(static_cast<QFocusEvent*>(event)->reason());
                leftWithWindow_ = false;
                break;
            default: break;
            }
        }
        return false;
    }

private:
    static bool isWindowChange(Qt::FocusReason reason)
    {
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }

    QLineEdit* box_;
    std::function<void(QLineEdit*)> place_;
    bool untouched_ = false;
    bool entering_ = false;
    bool leftWithWindow_ = false; // the box had the keyboard when another window took it
    bool comingBack_ = false;     // and this focus is the keyboard coming back with the window
};

class SelectAllFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                SelectOnEntry(box);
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

void PlaceCaretOnEntry(QLineEdit* box, std::function<void(QLineEdit*)> place)
{
    if (!box || !place)
        return;
    auto* caret = box->findChild<EntryCaret*>(QStringLiteral("kiostraEntryCaret"), Qt::FindDirectChildrenOnly);
    (caret ? caret : new EntryCaret(box))->entered(std::move(place));
}

void SelectOnEntry(QLineEdit* box)
{
    PlaceCaretOnEntry(box, [](QLineEdit* b) { b->selectAll(); });
}

} // namespace kiostra
