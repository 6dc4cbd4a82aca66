#include "widgets/NoCodeGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolTip>
#include <QWidget>

#include <atomic>
#include <utility>

namespace kiostra {

namespace {

// A message takes no key that comes this soon after it shows: the user had not read it yet.
constexpr qint64 kMessageUnreadMs = 350;
// Keys dropped further apart than this are heard apart; a dropped Enter ends what was heard.
constexpr qint64 kDroppedApartMs = 500;
// A scan into a box where only a person types: this many characters at a scanner's pace after a
// person's first, then Enter. Fewer (a person's rolled-over pair) are typing.
constexpr size_t kScanHeldCharacters = 2;
// The keys typed into a box with no pause this long between them are one run: a scan among them
// takes the whole run back out.
constexpr qint64 kRunPauseMs = 1000;
// Where a window takes no scan: the drawer, a message (the property of the window), or a box
// where a person types but a scan has no place (the search's dates, the property of the box).
constexpr const char* kNoScanProperty = "kiostraNoScan";

std::atomic<int> beeps{0};

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A window with no place for a code: one that takes no code, or one that takes input now and
// whose key goes to a button or to nothing (`to`, the widget it goes to): a scan's Enter would
// press the button.
bool hasNoPlaceForCode(const QWidget* window, const QWidget* to)
{
    if (NoCodeGuard::takesNoCode(window))
        return true;
    if (!window || !window->isEnabled() || qobject_cast<const QMenu*>(window))
        return false;
    return !to || qobject_cast<const QAbstractButton*>(to);
}

// A key that acts on a window: never the end of a code, whenever it comes.
bool isActionKey(int key, const QWidget* window)
{
    return (key >= Qt::Key_F1 && key <= Qt::Key_F35) || (key == Qt::Key_Escape && !NoCodeGuard::isMessage(window));
}

} // namespace

void TakesNoScan(QWidget* windowOrBox)
{
    if (windowOrBox)
        windowOrBox->setProperty(kNoScanProperty, true);
}

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

void Beep()
{
    ++beeps;
    QApplication::beep();
}

int BeepsSoFar()
{
    return beeps;
}

NoCodeGuard::NoCodeGuard()
{
    holdTimer_.setSingleShot(true);
    QObject::connect(&holdTimer_, &QTimer::timeout, &holdTimer_, [this] { flushHeld(); });
}

bool NoCodeGuard::isMessage(const QWidget* window)
{
    return qobject_cast<const QMessageBox*>(window) != nullptr;
}

bool NoCodeGuard::takesNoCode(const QWidget* window)
{
    return window && (isMessage(window) || window->property(kNoScanProperty).toBool());
}

void NoCodeGuard::tellInMessage(QWidget* window)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    if (!box || box->text().contains(QString::fromUtf8(kTypedMeanwhileNotKept)))
        return;
    box->setText(box->text() + u'\r' + QString::fromUtf8(kTypedMeanwhileNotKept));
}

void NoCodeGuard::messageShown(QWidget* message)
{
    message_ = message;
    messageShown_.start();
}

bool NoCodeGuard::guard(QWidget* window, QWidget* to, const KeyFacts& key, const KeyJudgement& judged)
{
    if (key.type == QEvent::KeyRelease) {
        // A repeat's release is not the key let go: it answers nothing.
        if (judged.repeat() && hasNoPlaceForCode(window, to))
            return true;
        return takeRelease(key.key);
    }
    const bool taken = guardPress(window, to, key, judged);
    // A key that goes on ends the run of dropped keys before it: what is dropped next is heard.
    if (!taken && !IsModifierKey(key.key))
        droppedRunOpen_ = false;
    return taken;
}

bool NoCodeGuard::guardPress(QWidget* window, QWidget* to, const KeyFacts& key, const KeyJudgement& judged)
{
    if (!held_.empty() && (to != box_ || hasNoPlaceForCode(window, to)))
        flushHeld();
    if (!hasNoPlaceForCode(window, to)) {
        // The rest of a code whose head a window with no place for it took (a message shown as
        // it was typed) is no code of its own: dropped, its end too, in the run already heard.
        if (cutCodeAt_ > 0 && key.timestamp >= cutCodeAt_ && key.timestamp - cutCodeAt_ < KeyJudge::kCodeEndMs &&
            (judged.codeCharacter || isEnter(key.key) || key.key == Qt::Key_Tab)) {
            drop(key, judged.repeat());
            return true;
        }
        if (!IsModifierKey(key.key))
            cutCodeAt_ = 0;
        if (to && to->property(kNoScanProperty).toBool())
            return guardBox(to, key, judged);
        box_ = nullptr;
        return false;
    }
    if (qobject_cast<QMenuBar*>(to))
        return false; // a person choosing from the menu by its letters
    const bool unread = window == message_ && messageShown_.isValid() && messageShown_.elapsed() < kMessageUnreadMs;
    const bool codeChar = judged.codeCharacter;
    // The end of a code typed here, or of one whose characters went to another window before
    // this one took the keyboard.
    const bool endsCode = !codeChar && !isActionKey(key.key, window) &&
        ((codeWindow_ == window && key.timestamp > 0 && key.timestamp >= lastCodeChar_ &&
          key.timestamp - lastCodeChar_ < KeyJudge::kCodeEndMs) ||
         ((isEnter(key.key) || key.key == Qt::Key_Tab) && judged.followsCode));
    if (codeChar) {
        codeWindow_ = window;
        lastCodeChar_ = key.timestamp;
    } else {
        codeWindow_ = nullptr;
    }
    const bool unasked = isMessage(window) && (unread || judged.burst() || judged.repeat());
    if (!unasked && !codeChar && !endsCode)
        return false;
    drop(key, judged.repeat());
    if (codeChar)
        tellInMessage(window);
    return true;
}

bool NoCodeGuard::guardBox(QWidget* box, const KeyFacts& key, const KeyJudgement& judged)
{
    auto* edit = qobject_cast<QLineEdit*>(box);
    const bool codeChar = judged.codeCharacter;
    const bool goesOn = judged.burst() || judged.repeat();
    if (!held_.empty()) {
        if (goesOn && codeChar) {
            hold(key);
            return true;
        }
        // A list cannot take a character back: every character waits there, the first too.
        const size_t scanHeld = edit ? kScanHeldCharacters : kScanHeldCharacters + 1;
        if (goesOn && isEnter(key.key) && held_.size() >= scanHeld) {
            held_.clear();
            holdTimer_.stop();
            if (edit) {
                // Selected, so that typing it again replaces it.
                edit->setText(textBefore_);
                edit->selectAll();
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QString::fromUtf8(kTypedAsScanNotKept),
                                   edit);
            }
            drop(key, judged.repeat());
            return true;
        }
        flushHeld();
    }
    if (!codeChar)
        return false;
    const bool sameRun = box_ == box && key.timestamp > 0 && lastInBox_ > 0 && key.timestamp >= lastInBox_ &&
        key.timestamp - lastInBox_ < kRunPauseMs;
    lastInBox_ = key.timestamp;
    if (!edit || (goesOn && box_ == box)) {
        box_ = box;
        hold(key);
        return true;
    }
    box_ = box;
    if (!sameRun)
        textBefore_ = edit->text();
    return false;
}

void NoCodeGuard::hold(const KeyFacts& key)
{
    held_.push_back(key);
    dropped_.insert(key.key); // its own release goes with it
    holdTimer_.start(int(KeyJudge::kScanGapMs) + 20);
}

void NoCodeGuard::flushHeld()
{
    holdTimer_.stop();
    const std::vector<KeyFacts> held = std::exchange(held_, {});
    if (!box_)
        return;
    const QPointer<QWidget> box = box_;
    for (const KeyFacts& k : held)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (!box)
                return;
            QKeyEvent e(type, k.key, k.modifiers, k.text);
            e.setTimestamp(ulong(k.timestamp));
            QCoreApplication::sendEvent(box, &e);
        }
}

void NoCodeGuard::cutCode(const KeyFacts& release)
{
    KeyFacts asPress = release;
    asPress.type = QEvent::KeyPress;
    drop(asPress, false);
    dropped_.erase(release.key); // its release has come
}

void NoCodeGuard::drop(const KeyFacts& key, bool repeat)
{
    // A repeat's release is not the key's own: the release after the repeats still goes where
    // the first press went.
    if (!repeat)
        dropped_.insert(key.key);
    // One sound for each run of dropped keys: a scan (its Enter ends it), a held key, keys typed
    // together; every such run is heard, however many come in a row.
    const bool heard = droppedRunOpen_ && key.timestamp > 0 && lastDropped_ > 0 && key.timestamp >= lastDropped_ &&
        key.timestamp - lastDropped_ < kDroppedApartMs;
    if (!heard)
        Beep();
    droppedRunOpen_ = !isEnter(key.key) || repeat;
    lastDropped_ = key.timestamp;
    // A code's character dropped cuts that code: the rest of it is dropped wherever it goes.
    cutCodeAt_ = IsCodeCharacter(key.text, key.modifiers) ? key.timestamp : 0;
}

} // namespace kiostra
