#include "widgets/KeptKeys.h"

#include "widgets/QtMessages.h"
#include "widgets/WindowSystemFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <private/qwindow_p.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kiostra {

namespace {

// How long a window that a kept key opened (the payment dialog after F10) may take to get the
// keyboard from the window system before the keys after that key go to it all the same.
constexpr int kNewWindowWaitMs = 2000;
// A message takes no key that comes this soon after it shows: the user had not read it yet.
constexpr qint64 kMessageUnreadMs = 350;
// Keys this close together (by the window system's time of each) come from a scanner, or were
// typed ahead of the screen: no person answers a message in one of them.
constexpr qint64 kScanGapMs = 40;
// A key typed this soon after a character of a code typed over a window that takes no code (a
// message, the drawer) ends that code: the Enter of a scanner or of a hand typing it, at whatever
// pace, answers nothing.
constexpr qint64 kCodeEndMs = 1000;
// Keys dropped further apart than this are heard apart; a dropped Enter ends what was heard.
constexpr qint64 kDroppedApartMs = 500;
// A press of a key not released since it was pressed this long ago is the window system's repeat
// of a held key (the X server's first repeat comes after its delay, about 0.6 s), whether or not
// Qt flags it: Qt flags a repeat only when it sees its release and press together in one read.
constexpr qint64 kHeldMs = 1200;
// The window system repeats a held key only after this long (the X server's delay is 660 ms
// unless set otherwise, and rarely under 250 ms).
constexpr qint64 kRepeatDelayMs = 200;
// A scan into a box where only a person types: this many characters at a scanner's pace after a
// person's first, then Enter. Fewer (a person's rolled-over pair) are typing.
constexpr size_t kScanHeldCharacters = 2;
// Where a window takes no scan: the drawer, a message (the property of the window), or a box
// where a person types but a scan has no place (the search's dates, the property of the box).
constexpr const char* kNoScanProperty = "kiostraNoScan";

std::atomic<int> beeps{0};

bool isMessage(const QWidget* window)
{
    return qobject_cast<const QMessageBox*>(window) != nullptr;
}

// A window with no place for a code: what is typed there is never a choice or an answer.
bool takesNoCode(const QWidget* window)
{
    return window && (isMessage(window) || window->property(kNoScanProperty).toBool());
}

// The same of a window that takes input now and whose key goes to a button or to nothing (`to`,
// the widget it goes to): a scan's Enter would press the button.
bool hasNoPlaceForCode(const QWidget* window, const QWidget* to)
{
    if (takesNoCode(window))
        return true;
    if (!window || !window->isEnabled() || qobject_cast<const QMenu*>(window))
        return false;
    return !to || qobject_cast<const QAbstractButton*>(to);
}

// The widget a key for `watched` goes to: the widget itself, or the focus of the window it came to.
QWidget* receiverOf(QObject* watched, QWidget* window)
{
    if (watched->isWidgetType() && watched != window)
        return static_cast<QWidget*>(watched);
    return window->focusWidget();
}

} // namespace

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

namespace {

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A character of a code (typed or scanned), not a key that acts on a window.
bool isCodeCharacter(const QString& text, Qt::KeyboardModifiers modifiers)
{
    return !text.isEmpty() && text.at(0).isPrint() && text.at(0) != u' ' &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// What the keeper judges of a key, whether the window system or the keeper's own queue brings it.
struct KeyFacts {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat; // a repeat of a held key, as the keeper judges it
    qint64 timestamp;
};

class KeyKeeper;

// Keys the window system addresses to a window that a modal window blocks (typed right after the
// key that opened it, before the window manager gave it the keyboard) never reach a filter: Qt
// drops them on the way. The keeper takes them there, for the modal window.
class BlockedWindowKeys : public QWindowSystemEventHandler {
public:
    explicit BlockedWindowKeys(KeyKeeper& keeper) : keeper_(keeper)
    {
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
    }
    ~BlockedWindowKeys() override { QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(this); }
    BlockedWindowKeys(const BlockedWindowKeys&) = delete;
    BlockedWindowKeys& operator=(const BlockedWindowKeys&) = delete;
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override;

private:
    KeyKeeper& keeper_;
};

// One queue of the application's keys: keys are one stream, whatever window they are typed for.
class KeyKeeper : public QObject {
public:
    explicit KeyKeeper(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("kiostraKeyKeeper"));
        pump_.setSingleShot(true);
        connect(&pump_, &QTimer::timeout, this, [this] { deliverKept(); });
        holdTimer_.setSingleShot(true);
        connect(&holdTimer_, &QTimer::timeout, this, [this] { flushHeld(); });
        qApp->installEventFilter(this);
    }

    static KeyKeeper* of(bool make)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return nullptr;
        auto* keeper =
            application->findChild<KeyKeeper*>(QStringLiteral("kiostraKeyKeeper"), Qt::FindDirectChildrenOnly);
        return keeper || !make ? keeper : new KeyKeeper(application);
    }

    void keep(QWidget* window)
    {
        if (Keeping* k = keepingFor(window)) {
            ++k->depth;
            return;
        }
        keeping_.push_back({window, 1, false, false});
        toFront();
    }

    // First of the application's filters, so that no filter of a window (F10, Enter) and no
    // change of a key on its way (the keypad's comma) sees a key before it is kept or guarded.
    void toFront()
    {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

    // A key for a window a modal window blocks: the modal window's, after the keys before it.
    // A message takes none of them: they were typed before it had the keyboard.
    bool takeForModal(const QWindowSystemInterfacePrivate::KeyEvent& e, QWindow* addressed)
    {
        QWidget* const modal = QApplication::activeModalWidget();
        if (!modal)
            return false;
        const bool press = e.keyType == QEvent::KeyPress;
        const bool repeat = heldRepeat(e.keyType, e.key, qint64(e.timestamp), e.repeat);
        if (press && !repeat)
            noteTyped(qint64(e.timestamp), e.unicode, e.modifiers);
        if (isMessage(modal) || (!press && swallowed_.erase(e.key))) {
            if (press) {
                const KeyFacts facts{e.keyType, e.key, e.modifiers, e.unicode, repeat, qint64(e.timestamp)};
                drop(facts);
                if (isCodeCharacter(facts.text, facts.modifiers))
                    tellInMessage(modal);
            }
            return true;
        }
        QWidget* window = windowOf(addressed);
        keepKey(Kept(e.keyType, e.key, e.modifiers, e.unicode, e.repeat, e.repeatCount, e.nativeScanCode,
                     e.nativeVirtualKey, e.nativeModifiers, qint64(e.timestamp), window ? window : modal),
                repeat);
        if (!sending_)
            pump_.start(0);
        return true;
    }

    // A key for a window that has gone from the screen (a finder closed by Enter, before the
    // window manager gave the window under it the keyboard back): the window under it takes it,
    // in turn with the keys kept or queued for it, never the hidden window's list.
    bool takeForHidden(const QWindowSystemInterfacePrivate::KeyEvent& e, QWindow* addressed)
    {
        QWidget* const hidden = windowOf(addressed);
        if (!hidden || hidden->isVisible())
            return false;
        QWidget* under = hidden->parentWidget() ? hidden->parentWidget()->window() : nullptr;
        if (!under || !under->isVisible())
            under = QApplication::activeWindow();
        if (!under || under == hidden)
            return false;
        // The release of a key pressed while the window showed goes where its press went (and is
        // judged there).
        if (e.keyType == QEvent::KeyRelease && !handedOver_.count(e.key))
            return swallowed_.erase(e.key) > 0;
        handedOver_.erase(e.key);
        const bool repeat = heldRepeat(e.keyType, e.key, qint64(e.timestamp), e.repeat);
        if (e.keyType == QEvent::KeyPress) {
            if (!repeat)
                noteTyped(qint64(e.timestamp), e.unicode, e.modifiers);
            handedOver_.insert(e.key);
        }
        keepKey(Kept(e.keyType, e.key, e.modifiers, e.unicode, e.repeat, e.repeatCount, e.nativeScanCode,
                     e.nativeVirtualKey, e.nativeModifiers, qint64(e.timestamp), under),
                repeat);
        if (!sending_)
            pump_.start(0);
        return true;
    }

    // A window with the keyboard goes from the screen (a finder, the payment dialog, a message):
    // the window beneath it takes the keyboard before the window system unmaps it, so that no key
    // typed meanwhile goes to a window gone, or to none while the window manager is late.
    static void handKeyboardOnFrom(QWindow* closing)
    {
        if (closing != QGuiApplication::focusWindow())
            return;
        QWidget* const window = windowOf(closing);
        QWidget* const under = window && window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (!under || !under->isVisible() || !under->windowHandle())
            return;
        GiveKeyboardTo(under->windowHandle());
    }

    // A message shows: the keys kept or waiting for delivery are not for it.
    bool dropForMessage()
    {
        // No reordering of the application's filters here: a message may show from inside one of
        // them, and Qt would run the filters after it again for the same event.
        if (!dropQueue())
            return false;
        Beep();
        return true;
    }

    bool delivering() const { return sending_; }

    void release(QWidget* window)
    {
        const auto k =
            std::find_if(keeping_.begin(), keeping_.end(), [window](const Keeping& e) { return e.window == window; });
        if (k == keeping_.end() || --k->depth > 0)
            return;
        const bool dropping = k->dropping, droppedSince = k->droppedSince;
        keeping_.erase(k);
        if (dropping) {
            if (dropQueue() || droppedSince)
                Beep();
        }
        pump_.start(0);
    }

    void dropFrom(QWidget* window)
    {
        if (Keeping* k = keepingFor(window)) {
            k->dropping = true;
            k->droppedSince = dropQueue() || k->droppedSince;
        }
    }

    bool dropNow(QWidget* window)
    {
        if (!keepingFor(window) || !dropQueue())
            return false;
        Beep();
        return true;
    }

    // The program ends with `mainWindow`: from now on, while it lives, only a message takes a key.
    void endWith(QWidget* mainWindow)
    {
        endingWith_ = mainWindow;
        if (dropQueue())
            Beep();
    }

    // The till says that what was typed meanwhile was not taken, once the program runs its events
    // again, unless it is ending then.
    void tellNotKept()
    {
        QTimer::singleShot(0, this, [this] {
            if (!endingWith_)
                QtMessages().show(kTypedMeanwhileNotKept, "Προσοχή", MsgIcon::Exclamation);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Hide && watched->isWindowType()) {
            handKeyboardOnFrom(static_cast<QWindow*>(watched));
            return false;
        }
        if (type == QEvent::Show && watched->isWidgetType() && isMessage(static_cast<QWidget*>(watched))) {
            message_ = static_cast<QWidget*>(watched);
            messageShown_.start();
            return false;
        }
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous())
            return false; // what the program sends itself, kept keys delivered among them, goes on
        QWidget* window = windowOf(watched);
        if (!window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key comes to the window system's window first and then to the widget with the focus:
        // it is judged once.
        const Sighting sighting{type, key->key(), key->timestamp()};
        if (sighting == lastSighting_)
            return false;
        lastSighting_ = sighting;
        const KeyFacts facts{type,
                             key->key(),
                             key->modifiers(),
                             key->text(),
                             heldRepeat(type, key->key(), qint64(key->timestamp()), key->isAutoRepeat()),
                             qint64(key->timestamp())};
        if (type == QEvent::KeyPress && !facts.autoRepeat)
            noteTyped(facts.timestamp, facts.text, facts.modifiers);
        if (endingWith_ && !isMessage(window)) {
            // The program ends: nothing typed now is taken, and the cashier hears it.
            if (type == QEvent::KeyPress)
                drop(facts);
            return true;
        }
        if (takesNoCode(window))
            return guardNoCode(window, receiverOf(watched, window), facts, inBurst_, followsCode_);
        if (Keeping* k = keepingFor(window)) {
            if (k->dropping)
                k->droppedSince = true;
            else
                keepKey(Kept(*key, window), facts.autoRepeat);
            return true;
        }
        // Releases alone left over (their presses went, their window closed meanwhile) hold no
        // key back: a window opened later at the same address is not theirs.
        if (keeping_.empty() &&
            std::none_of(queue_.begin(), queue_.end(), [](const Kept& k) { return k.type == QEvent::KeyPress; }))
            queue_.clear();
        // Typed while the kept keys are being delivered: after them.
        if (keeping_.empty() && !queue_.empty()) {
            keepKey(Kept(*key, window), facts.autoRepeat);
            return true;
        }
        if (guardNoCode(window, receiverOf(watched, window), facts, inBurst_, followsCode_))
            return true;
        if (key->isAutoRepeat() == facts.autoRepeat)
            return false;
        // Qt judged the repeat otherwise: the key goes on as the keeper judged it.
        QKeyEvent judged(type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                         key->nativeModifiers(), key->text(), facts.autoRepeat, key->count());
        judged.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(watched, &judged);
        return true;
    }

private:
    struct Keeping {
        QWidget* window;
        int depth;
        bool dropping;
        bool droppedSince;
    };
    struct Kept {
        Kept(const QKeyEvent& e, QWidget* w)
                : Kept(e.type(), e.key(), e.modifiers(), e.text(), e.isAutoRepeat(), ushort(e.count()),
                       e.nativeScanCode(), e.nativeVirtualKey(), e.nativeModifiers(), qint64(e.timestamp()), w)
        {}
        Kept(QEvent::Type t, int k, Qt::KeyboardModifiers m, const QString& s, bool flagged, ushort n, quint32 scan,
             quint32 virt, quint32 mods, qint64 time, QWidget* w)
                : window(w), origin(w), type(t), key(k), modifiers(m), text(s), autoRepeat(flagged), count(n),
                  scanCode(scan), virtualKey(virt), nativeModifiers(mods), timestamp(time)
        {}
        QPointer<QWidget> window;
        const QWidget* origin;    // the window typed into, also once it is gone
        bool burst = false;       // typed at a scanner's pace after the key before it
        bool followsCode = false; // typed right after a code's last character
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat; // a held key's repeat, flagged by Qt or not
        ushort count;
        quint32 scanCode, virtualKey, nativeModifiers;
        qint64 timestamp;
    };

    struct Sighting {
        QEvent::Type type = QEvent::None;
        int key = 0;
        ulong time = 0;
        bool operator==(const Sighting&) const = default;
    };

    // In order, with the pace it was typed at.
    void keepKey(Kept k, bool repeat)
    {
        k.burst = inBurst_;
        k.followsCode = followsCode_;
        k.autoRepeat = repeat; // as the keeper judged it, for the window it goes to too
        queue_.push_back(std::move(k));
    }

    // Judges each key the window system hands over once: a press is a held key's repeat when Qt
    // flags it, when the key was pressed and not released since (a repeat without its release),
    // or when it comes at the very time of the key's release (a repeat's release and press, read
    // apart, which Qt does not flag when the keyboard went to another window in between). The
    // window system repeats a key only once it has been held for its delay: a key pressed again
    // sooner is no repeat, whatever Qt says, such as keys sent with a millisecond or none between
    // them (a programmed key: F10 Enter Enter).
    bool heldRepeat(QEvent::Type type, int key, qint64 time, bool flagged)
    {
        const auto d = down_.find(key);
        const auto heldLong = [time](qint64 since) {
            return time <= 0 || since < 0 || (time >= since && time - since >= kRepeatDelayMs);
        };
        if (type == QEvent::KeyRelease) {
            const Held held = d != down_.end() ? d->second : Held{};
            const bool repeat = flagged && !(time > 0 && held.pressed == time) && heldLong(held.since);
            if (!repeat) {
                down_.erase(key);
                lastRelease_ = {key, time, held.since};
            }
            return repeat;
        }
        bool repeat = flagged;
        qint64 since = time;
        if (d != down_.end()) {
            since = d->second.since;
            repeat = !(time > 0 && d->second.pressed == time) && heldLong(since) &&
                (flagged ||
                 (time > 0 && d->second.pressed > 0 && time >= d->second.pressed &&
                  time - d->second.pressed < kHeldMs));
        } else if (time > 0 && lastRelease_.key == key && lastRelease_.time == time) {
            since = lastRelease_.since;
            repeat = since != time && heldLong(since);
        }
        down_[key] = Held{time, repeat ? since : time};
        return repeat;
    }

    // The window system's time of each key pressed, to tell a scanner's keys from a person's.
    void noteTyped(qint64 timestamp, const QString& text, Qt::KeyboardModifiers modifiers)
    {
        // A key sent without the window system's time (0) tells nothing of its pace.
        inBurst_ = timestamp > 0 && lastTyped_ > 0 && timestamp >= lastTyped_ && timestamp - lastTyped_ < kScanGapMs;
        lastTyped_ = timestamp;
        // A key right after a code's last character, whatever window that went to, ends that code.
        const bool code = isCodeCharacter(text, modifiers);
        followsCode_ = !code && lastCodeAnywhere_ > 0 && timestamp >= lastCodeAnywhere_ &&
            timestamp - lastCodeAnywhere_ < kCodeEndMs;
        lastCodeAnywhere_ = code ? timestamp : 0;
    }

    // A window that takes no code (a message, the drawer) takes only a key pressed for it: a code's
    // characters and the key that ends the code, at whatever pace a hand or a scanner types it,
    // are dropped with a sound; over a message so is a key held down (its repeats), or one that
    // comes before the message could be read or at a scanner's pace, and a message that drops a
    // code says that it was not taken. A box where a person types but a scan has no place (a
    // date) is guardNoScanBox's. A dropped key's release goes with it.
    bool guardNoCode(QWidget* window, QWidget* to, const KeyFacts& key, bool burst, bool followsCode)
    {
        if (key.type == QEvent::KeyRelease) {
            // A repeat's release is not the key let go: it answers nothing.
            if (key.autoRepeat && hasNoPlaceForCode(window, to))
                return true;
            return swallowed_.erase(key.key) > 0;
        }
        if (!held_.empty() && (to != scanBox_ || hasNoPlaceForCode(window, to)))
            flushHeld();
        if (!hasNoPlaceForCode(window, to)) {
            if (to && to->property(kNoScanProperty).toBool())
                return guardNoScanBox(to, key, burst);
            scanBox_ = nullptr;
            return false;
        }
        if (qobject_cast<QMenuBar*>(to))
            return false; // a person choosing from the menu by its letters
        const bool unread = window == message_ && messageShown_.isValid() && messageShown_.elapsed() < kMessageUnreadMs;
        const bool codeChar = isCodeCharacter(key.text, key.modifiers);
        // The end of a code typed here, or of one whose characters went to another window before
        // this one took the keyboard.
        const bool endsCode = !codeChar &&
            ((codeWindow_ == window && key.timestamp > 0 && key.timestamp >= lastCodeChar_ &&
              key.timestamp - lastCodeChar_ < kCodeEndMs) ||
             ((isEnter(key.key) || key.key == Qt::Key_Tab) && followsCode));
        if (codeChar) {
            codeWindow_ = window;
            lastCodeChar_ = key.timestamp;
        } else {
            codeWindow_ = nullptr;
        }
        const bool unasked = isMessage(window) && (unread || burst || key.autoRepeat);
        if (!unasked && !codeChar && !endsCode)
            return false;
        drop(key);
        if (codeChar)
            tellInMessage(window);
        return true;
    }

    // A box where a person types but a scan has no place (a date, a finder's search): the
    // characters that follow a person's at a scanner's pace are held. Several of them ended by
    // Enter are a scan: taken back out of the box with the character before them, and dropped
    // with a sound. Fewer, or ended otherwise (a person's rolled-over keys), go into the box as
    // typed. A list (a finder's) cannot take a character back: every character waits there.
    bool guardNoScanBox(QWidget* box, const KeyFacts& key, bool burst)
    {
        auto* edit = qobject_cast<QLineEdit*>(box);
        const bool codeChar = isCodeCharacter(key.text, key.modifiers);
        const bool goesOn = burst || key.autoRepeat;
        if (!held_.empty()) {
            if (goesOn && codeChar) {
                hold(key);
                return true;
            }
            const size_t scanHeld = edit ? kScanHeldCharacters : kScanHeldCharacters + 1;
            if (goesOn && isEnter(key.key) && held_.size() >= scanHeld) {
                held_.clear();
                holdTimer_.stop();
                if (edit) {
                    edit->setText(textBefore_);
                    edit->setCursorPosition(int(textBefore_.size()));
                }
                drop(key);
                return true;
            }
            flushHeld();
        }
        if (!codeChar)
            return false;
        if (!edit || (goesOn && scanBox_ == box)) {
            scanBox_ = box;
            hold(key);
            return true;
        }
        scanBox_ = box;
        textBefore_ = edit->text();
        return false;
    }

    void hold(const KeyFacts& key)
    {
        held_.push_back(key);
        swallowed_.insert(key.key); // its own release goes with it
        holdTimer_.start(int(kScanGapMs) + 20);
    }

    // The keys held in a box go into it as typed: the burst they began was a person's.
    void flushHeld()
    {
        holdTimer_.stop();
        const std::vector<KeyFacts> held = std::exchange(held_, {});
        if (!scanBox_)
            return;
        const QPointer<QWidget> box = scanBox_;
        for (const KeyFacts& k : held)
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                if (!box)
                    return;
                QKeyEvent e(type, k.key, k.modifiers, k.text);
                e.setTimestamp(ulong(k.timestamp));
                QCoreApplication::sendEvent(box, &e);
            }
    }

    // A message that dropped a scan says so, once.
    static void tellInMessage(QWidget* window)
    {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || box->text().contains(QString::fromUtf8(kTypedMeanwhileNotKept)))
            return;
        box->setText(box->text() + u'\r' + QString::fromUtf8(kTypedMeanwhileNotKept));
    }

    void drop(const KeyFacts& key)
    {
        // A repeat's release is not the key's own: the release after the repeats still goes where
        // the first press went.
        if (!key.autoRepeat)
            swallowed_.insert(key.key);
        droppedSound(key);
    }

    // One sound for each run of dropped keys: a scan (its Enter ends it), a held key, keys typed
    // together; every such run is heard, however many come in a row.
    void droppedSound(const KeyFacts& key)
    {
        const bool heard = droppedRunOpen_ && key.timestamp > 0 && lastDropped_ > 0 && key.timestamp >= lastDropped_ &&
            key.timestamp - lastDropped_ < kDroppedApartMs;
        if (!heard)
            Beep();
        droppedRunOpen_ = !isEnter(key.key) || key.autoRepeat;
        lastDropped_ = key.timestamp;
    }

    Keeping* keepingFor(const QWidget* window)
    {
        for (Keeping& k : keeping_)
            if (k.window == window)
                return &k;
        return nullptr;
    }

    static QWidget* windowOf(QObject* watched)
    {
        if (watched->isWidgetType())
            return static_cast<QWidget*>(watched)->window();
        if (watched->isWindowType())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == watched)
                    return w;
        return nullptr;
    }

    // True when a key that types or acts was among them: a modifier alone (the Alt of a window
    // manager's Alt+F4) or a release alone typed nothing to be told of.
    bool dropQueue()
    {
        const bool any = std::any_of(queue_.begin(), queue_.end(),
                                     [](const Kept& k) { return k.type == QEvent::KeyPress && !IsModifierKey(k.key); });
        queue_.clear();
        return any;
    }

    // The window a kept key goes to: a modal window up (one a kept key opened, the payment
    // dialog after F10), else the window it was typed into, whichever window is active now; when
    // a kept key closed that window (F12), the window it gave the keyboard back to.
    QWidget* windowFor(const Kept& k)
    {
        if (k.window && k.window->isVisible())
            return k.window;
        if (k.origin == closedByKey_ && handedTo_ && handedTo_->isVisible())
            return handedTo_;
        return nullptr;
    }

    // Keys whose window has gone, or can take them no more, were typed for nothing on the screen:
    // dropped with a sound, and the till says so (a release alone, its press taken, goes quietly).
    void dropUndeliverable()
    {
        const QWidget* const origin = queue_.front().origin;
        bool pressed = false;
        while (!queue_.empty() && queue_.front().origin == origin) {
            pressed = pressed || (queue_.front().type == QEvent::KeyPress && !IsModifierKey(queue_.front().key));
            queue_.pop_front();
        }
        if (!pressed)
            return;
        Beep();
        tellNotKept();
    }

    // The kept keys in order, each once the program has answered the one before. A key may open
    // a modal window (F10 the payment dialog): the keys after it go to that window, from its own
    // loop, until it closes; the rest wait for the key that opened it to be done.
    void deliverKept()
    {
        QWidget* const modal = QApplication::activeModalWidget();
        if (sending_ && modal == modalAtSend_)
            return; // the program lets events run while it answers a key: the next waits for it
        while (QApplication::activeModalWidget() == modal) {
            // What the program posted for itself in answer to the key before (a box entered
            // selects its text, a cell's editor commits) runs first, as it would before a key
            // typed then.
            QCoreApplication::sendPostedEvents();
            if (!keeping_.empty())
                return; // switched off again: the keys wait for that action's end
            if (queue_.empty()) {
                // What a kept key closed is of those keys only: another window may come to its
                // address later.
                closedByKey_ = nullptr;
                handedTo_ = nullptr;
                return;
            }
            QWidget* target = QApplication::activeModalWidget();
            if (target != modal)
                return;
            if (isMessage(target)) {
                // Never a kept key for a message: it was typed before the message showed.
                if (dropQueue()) {
                    Beep();
                    tellInMessage(target);
                }
                continue;
            }
            if (!target) {
                target = windowFor(queue_.front());
                if (!target) {
                    dropUndeliverable();
                    continue;
                }
            }
            // A window opened by a key takes the keys after it once it has the keyboard; so does
            // the window a key handed the keyboard back to (a shortcut of it acts only then).
            const bool waitForKeyboard = target == modal || queue_.front().origin == closedByKey_;
            if (waitForKeyboard && !target->isActiveWindow()) {
                if (!waiting_.isValid())
                    waiting_.start();
                if (waiting_.elapsed() < kNewWindowWaitMs) {
                    pump_.start(10);
                    return;
                }
            }
            waiting_.invalidate();
            const Kept k = queue_.front();
            queue_.pop_front();
            if (guardKept(target, k))
                continue;
            // Through the window, as the window system hands a key over: to its focus widget, or
            // to the window itself when it has none, by way of the application's filters. Should
            // the key open a modal window, the timer goes on from that window's loop.
            QKeyEvent e(k.type, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text, k.autoRepeat,
                        k.count);
            e.setTimestamp(ulong(k.timestamp));
            const bool wasSending = sending_;
            QWidget* const wasModal = modalAtSend_;
            sending_ = true;
            modalAtSend_ = modal;
            pump_.start(0);
            const QPointer<QWidget> sentTo = target;
            const QWidget* const sentToWindow = target;
            const QPointer<QWidget> under =
                target->parentWidget() ? target->parentWidget()->window() : QApplication::activeWindow();
            if (QWindow* handle = target->windowHandle())
                QCoreApplication::sendEvent(handle, &e);
            else
                QCoreApplication::sendEvent(target->focusWidget() ? target->focusWidget() : target, &e);
            if (k.type == QEvent::KeyPress && (!sentTo || !sentTo->isVisible())) {
                // The key closed its window (F12, a finder's Escape or Enter): the keys typed
                // after it, into that window or after it went, go where it left.
                closedByKey_ = sentToWindow == modal ? sentToWindow : k.origin;
                handedTo_ = under;
                // As a window manager gives the window beneath the keyboard: its shortcuts act
                // only once it has it.
                if (under && !QApplication::activeWindow())
                    under->activateWindow();
            }
            sending_ = wasSending;
            modalAtSend_ = wasModal;
        }
    }

    // A kept key for a window that takes no code, or a box that takes no scan, opened by a key
    // before it (the drawer after Alt+8): judged as if typed there then.
    bool guardKept(QWidget* window, const Kept& k)
    {
        return guardNoCode(window, window->focusWidget(),
                           {k.type, k.key, k.modifiers, k.text, k.autoRepeat, k.timestamp}, k.burst, k.followsCode);
    }

    std::vector<Keeping> keeping_;
    std::deque<Kept> queue_;
    QTimer pump_;
    QElapsedTimer waiting_;
    bool sending_ = false;
    QPointer<QWidget> modalAtSend_;
    const QWidget* closedByKey_ = nullptr; // a window a kept key closed, and where it left
    QPointer<QWidget> handedTo_;
    QPointer<QWidget> message_; // the message last shown, and since when
    QElapsedTimer messageShown_;
    qint64 lastTyped_ = 0;
    bool inBurst_ = false;
    qint64 lastCodeAnywhere_ = 0;  // the last key typed, when it was a code's character
    bool followsCode_ = false;     // the key typed now came right after a code's character
    QPointer<QWidget> codeWindow_; // where a code is being typed over a window taking no code
    qint64 lastCodeChar_ = 0;
    QPointer<QWidget> scanBox_; // the box where a person's key was typed last, and its text before
    QString textBefore_;
    std::vector<KeyFacts> held_; // typed into it at a scanner's pace since, not yet judged
    QTimer holdTimer_;           // a burst that stops without its Enter was a person's
    struct Held {
        qint64 pressed = -1; // when last pressed, its repeats included
        qint64 since = -1;   // when first pressed
    };
    std::map<int, Held> down_; // keys pressed and not released
    struct Released {
        int key = 0;
        qint64 time = -1;
        qint64 since = -1; // when that key first went down
    } lastRelease_;
    QPointer<QWidget> endingWith_; // the program ends with this window: nothing typed is taken
    bool droppedRunOpen_ = false;  // the last key dropped was heard, and the run it began goes on
    qint64 lastDropped_ = 0;
    std::set<int> swallowed_;  // keys whose press was dropped: their release goes too
    std::set<int> handedOver_; // keys whose press a hidden window's window under it took
    Sighting lastSighting_;
    BlockedWindowKeys blocked_{*this};
};

bool BlockedWindowKeys::sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event)
{
    if (event->type == QWindowSystemInterfacePrivate::Key) {
        auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(event);
        QWindow* window = key->nullWindow() ? QGuiApplication::focusWindow() : key->window.data();
        const bool pressOrRelease = key->keyType == QEvent::KeyPress || key->keyType == QEvent::KeyRelease;
        if (window && pressOrRelease && QWindowPrivate::get(window)->blockedByModalWindow &&
            keeper_.takeForModal(*key, window))
            return true;
        if (window && pressOrRelease && !window->isVisible() && keeper_.takeForHidden(*key, window))
            return true;
    }
    return QWindowSystemEventHandler::sendEvent(event);
}

} // namespace

void Beep()
{
    ++beeps;
    QApplication::beep();
}

int BeepsSoFar()
{
    return beeps;
}

void KeepKeysForEveryWindow()
{
    KeyKeeper::of(true);
}

bool DeliveringKeptKey()
{
    const KeyKeeper* keeper = KeyKeeper::of(false);
    return keeper && keeper->delivering();
}

bool DropKeptKeysForMessage()
{
    KeyKeeper* keeper = KeyKeeper::of(true);
    return keeper && keeper->dropForMessage();
}

KeptKeysScope::KeptKeysScope(QWidget* window) : window_(window)
{
    if (KeyKeeper* keeper = KeyKeeper::of(true); keeper && window)
        keeper->keep(window);
    else
        active_ = false;
}

KeptKeysScope::~KeptKeysScope()
{
    end();
}

void KeptKeysScope::drop()
{
    if (KeyKeeper* keeper = KeyKeeper::of(false); keeper && active_)
        keeper->dropFrom(window_);
}

void KeptKeysScope::end()
{
    if (!active_)
        return;
    active_ = false;
    if (KeyKeeper* keeper = KeyKeeper::of(false))
        keeper->release(window_);
}

void TakesNoScan(QWidget* windowOrBox)
{
    if (windowOrBox)
        windowOrBox->setProperty(kNoScanProperty, true);
}

bool DropKeptKeys(QWidget* window)
{
    KeyKeeper* keeper = KeyKeeper::of(false);
    return keeper && window && keeper->dropNow(window);
}

bool DropKeptKeysAndTell(QWidget* window)
{
    if (!DropKeptKeys(window))
        return false;
    KeyKeeper::of(false)->tellNotKept();
    return true;
}

void ProgramEndsWith(QWidget* mainWindow)
{
    if (KeyKeeper* keeper = KeyKeeper::of(true))
        keeper->endWith(mainWindow);
}

MsgResult KeptKeysMessages::show(const MessageRequest& request)
{
    ++shown_;
    if (!DropKeptKeys(window_) && !DropKeptKeysForMessage())
        return messages_.show(request);
    MessageRequest told = request;
    told.text += std::string("\r") + kTypedMeanwhileNotKept;
    return messages_.show(told);
}

} // namespace kiostra
