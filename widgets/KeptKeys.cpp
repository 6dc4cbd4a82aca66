#include "widgets/KeptKeys.h"

#include "widgets/QtMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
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
#include <set>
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
    bool autoRepeat;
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
        if (press && !e.repeat)
            noteTyped(qint64(e.timestamp));
        if (isMessage(modal) || (!press && swallowed_.erase(e.key))) {
            if (press) {
                swallowed_.insert(e.key);
                droppedSound({e.keyType, e.key, e.modifiers, e.unicode, e.repeat, qint64(e.timestamp)});
            }
            return true;
        }
        QWidget* window = windowOf(addressed);
        keepKey(Kept(e.keyType, e.key, e.modifiers, e.unicode, e.repeat, e.repeatCount, e.nativeScanCode,
                     e.nativeVirtualKey, e.nativeModifiers, qint64(e.timestamp), window ? window : modal));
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
        // The release of a key pressed while the window showed goes where its press went.
        if (e.keyType == QEvent::KeyRelease && !handedOver_.erase(e.key))
            return swallowed_.erase(e.key) > 0;
        if (e.keyType == QEvent::KeyPress) {
            if (!e.repeat)
                noteTyped(qint64(e.timestamp));
            handedOver_.insert(e.key);
        }
        keepKey(Kept(e.keyType, e.key, e.modifiers, e.unicode, e.repeat, e.repeatCount, e.nativeScanCode,
                     e.nativeVirtualKey, e.nativeModifiers, qint64(e.timestamp), under));
        if (!sending_)
            pump_.start(0);
        return true;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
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
        const KeyFacts facts = factsOf(*key);
        if (type == QEvent::KeyPress && !key->isAutoRepeat())
            noteTyped(facts.timestamp);
        if (takesNoCode(window))
            return guardNoCode(window, facts, inBurst_);
        if (Keeping* k = keepingFor(window)) {
            if (k->dropping)
                k->droppedSince = true;
            else
                keepKey(Kept(*key, window));
            return true;
        }
        // Typed while the kept keys are being delivered: after them.
        if (keeping_.empty() && !queue_.empty()) {
            keepKey(Kept(*key, window));
            return true;
        }
        return guardNoCode(window, facts, inBurst_);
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
        Kept(QEvent::Type t, int k, Qt::KeyboardModifiers m, const QString& s, bool repeat, ushort n, quint32 scan,
             quint32 virt, quint32 mods, qint64 time, QWidget* w)
                : window(w), origin(w), type(t), key(k), modifiers(m), text(s), autoRepeat(repeat), count(n),
                  scanCode(scan), virtualKey(virt), nativeModifiers(mods), timestamp(time)
        {}
        QPointer<QWidget> window;
        const QWidget* origin; // the window typed into, also once it is gone
        bool burst = false;    // typed at a scanner's pace after the key before it
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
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
    void keepKey(Kept k)
    {
        k.burst = inBurst_;
        queue_.push_back(std::move(k));
    }

    static KeyFacts factsOf(const QKeyEvent& key)
    {
        return {key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), qint64(key.timestamp())};
    }

    // The window system's time of each key pressed, to tell a scanner's keys from a person's.
    void noteTyped(qint64 timestamp)
    {
        // A key sent without the window system's time (0) tells nothing of its pace.
        inBurst_ = timestamp > 0 && lastTyped_ > 0 && timestamp >= lastTyped_ && timestamp - lastTyped_ < kScanGapMs;
        lastTyped_ = timestamp;
    }

    // A window that takes no code (a message, the drawer) takes only a key pressed for it: a code's
    // characters and the key that ends the code, at whatever pace a hand or a scanner types it,
    // are dropped with a sound; over a message so is a key held down (its repeats), or one that
    // comes before the message could be read or at a scanner's pace. In a box where a person
    // types but a scan has no place (a date), a scan is taken back out of the box and dropped. A
    // dropped key's release goes with it.
    bool guardNoCode(QWidget* window, const KeyFacts& key, bool burst)
    {
        if (key.type == QEvent::KeyRelease)
            return swallowed_.erase(key.key) > 0;
        QWidget* focus = window->focusWidget();
        if (!takesNoCode(window)) {
            if (focus && focus->property(kNoScanProperty).toBool())
                return guardNoScanBox(focus, key, burst);
            scanBox_ = nullptr;
            return false;
        }
        const bool unread = window == message_ && messageShown_.isValid() && messageShown_.elapsed() < kMessageUnreadMs;
        const bool codeChar = isCodeCharacter(key.text, key.modifiers);
        const bool endsCode = !codeChar && codeWindow_ == window && key.timestamp > 0 &&
            key.timestamp >= lastCodeChar_ && key.timestamp - lastCodeChar_ < kCodeEndMs;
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
        return true;
    }

    // A scan into a box where only a person types (a date): its first character is taken back
    // out of the box when the next comes at a scanner's pace, and the rest up to its Enter goes.
    bool guardNoScanBox(QWidget* box, const KeyFacts& key, bool burst)
    {
        auto* edit = qobject_cast<QLineEdit*>(box);
        if (scanBox_ == box && scanning_) {
            const bool goesOn = burst || key.autoRepeat;
            if (goesOn || isEnter(key.key)) {
                scanning_ = !isEnter(key.key);
                drop(key);
                return true;
            }
            scanning_ = false;
        }
        if (edit && scanBox_ == box && burst && isCodeCharacter(key.text, key.modifiers)) {
            edit->setText(textBefore_);
            edit->setCursorPosition(int(textBefore_.size()));
            scanning_ = true;
            drop(key);
            return true;
        }
        if (edit && isCodeCharacter(key.text, key.modifiers) && !burst) {
            scanBox_ = box;
            textBefore_ = edit->text();
        }
        return false;
    }

    void drop(const KeyFacts& key)
    {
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

    bool dropQueue()
    {
        const bool any = !queue_.empty();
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
            pressed = pressed || queue_.front().type == QEvent::KeyPress;
            queue_.pop_front();
        }
        if (!pressed)
            return;
        Beep();
        QTimer::singleShot(0, qApp, [] { QtMessages().show(kTypedMeanwhileNotKept, "Προσοχή", MsgIcon::Exclamation); });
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
                if (dropQueue())
                    Beep();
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
            const QPointer<QWidget> under =
                target->parentWidget() ? target->parentWidget()->window() : QApplication::activeWindow();
            if (QWindow* handle = target->windowHandle())
                QCoreApplication::sendEvent(handle, &e);
            else
                QCoreApplication::sendEvent(target->focusWidget() ? target->focusWidget() : target, &e);
            if (k.type == QEvent::KeyPress && target != modal && (!sentTo || !sentTo->isVisible())) {
                // The key closed its window (F12): the keys typed after it go where it left.
                closedByKey_ = k.origin;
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
        return guardNoCode(window, {k.type, k.key, k.modifiers, k.text, k.autoRepeat, k.timestamp}, k.burst);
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
    QPointer<QWidget> codeWindow_; // where a code is being typed over a window taking no code
    qint64 lastCodeChar_ = 0;
    QPointer<QWidget> scanBox_; // the box where a person's key was typed last, and its text before
    QString textBefore_;
    bool scanning_ = false;
    bool droppedRunOpen_ = false; // the last key dropped was heard, and the run it began goes on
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

MsgResult KeptKeysMessages::show(const MessageRequest& request)
{
    if (!DropKeptKeys(window_) && !DropKeptKeysForMessage())
        return messages_.show(request);
    MessageRequest told = request;
    told.text += std::string("\r") + kTypedMeanwhileNotKept;
    return messages_.show(told);
}

} // namespace kiostra
