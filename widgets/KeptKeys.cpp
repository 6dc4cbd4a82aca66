#include "widgets/KeptKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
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

std::atomic<int> beeps{0};

bool isMessage(const QWidget* window)
{
    return qobject_cast<const QMessageBox*>(window) != nullptr;
}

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
        if (press)
            noteTyped(qint64(e.timestamp));
        if (isMessage(modal) || (!press && swallowed_.erase(e.key))) {
            if (press) {
                swallowed_.insert(e.key);
                beepOnce();
            }
            return true;
        }
        QWidget* window = windowOf(addressed);
        queue_.push_back(Kept(e.keyType, e.key, e.modifiers, e.unicode, e.repeat, e.repeatCount, e.nativeScanCode,
                              e.nativeVirtualKey, e.nativeModifiers, qint64(e.timestamp), window ? window : modal));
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
        if (type == QEvent::KeyPress && !key->isAutoRepeat())
            noteTyped(qint64(key->timestamp()));
        if (guardMessage(window, *key))
            return true;
        if (Keeping* k = keepingFor(window)) {
            if (k->dropping)
                k->droppedSince = true;
            else
                queue_.push_back(Kept(*key, window));
            return true;
        }
        // Typed while the kept keys are being delivered: after them.
        if (keeping_.empty() && !queue_.empty()) {
            queue_.push_back(Kept(*key, window));
            return true;
        }
        return false;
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
                : window(w), type(t), key(k), modifiers(m), text(s), autoRepeat(repeat), count(n), scanCode(scan),
                  virtualKey(virt), nativeModifiers(mods), timestamp(time)
        {}
        QPointer<QWidget> window;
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

    // The window system's time of each key pressed, to tell a scanner's keys from a person's.
    void noteTyped(qint64 timestamp)
    {
        // A key sent without the window system's time (0) tells nothing of its pace.
        inBurst_ = timestamp > 0 && lastTyped_ > 0 && timestamp >= lastTyped_ && timestamp - lastTyped_ < kScanGapMs;
        lastTyped_ = timestamp;
    }

    // A key for the message on the screen is dropped, with a sound, when it comes before the
    // message could be read or as part of a scan: only a key the user pressed for the message
    // answers it. A dropped key's release goes with it.
    bool guardMessage(QWidget* window, const QKeyEvent& key)
    {
        if (!isMessage(window))
            return false;
        if (key.type() == QEvent::KeyRelease)
            return swallowed_.erase(key.key()) > 0;
        const bool unread = window == message_ && messageShown_.isValid() && messageShown_.elapsed() < kMessageUnreadMs;
        if (!unread && !inBurst_) {
            quiet_ = true;
            return false;
        }
        swallowed_.insert(key.key());
        beepOnce();
        return true;
    }

    // One sound for the keys dropped in one go.
    void beepOnce()
    {
        if (!quiet_ && inBurst_)
            return;
        quiet_ = false;
        Beep();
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
            if (queue_.empty())
                return;
            QWidget* target = QApplication::activeModalWidget();
            if (target != modal)
                return;
            if (isMessage(target)) {
                // Never a kept key for a message: it was typed before the message showed.
                if (dropQueue())
                    Beep();
                continue;
            }
            if (target && !target->isActiveWindow()) {
                // A window opened by a key takes the keys after it once it has the keyboard.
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
            if (!target)
                target = QApplication::activeWindow();
            if (!target)
                target = k.window;
            if (!target)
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
            if (QWindow* handle = target->windowHandle())
                QCoreApplication::sendEvent(handle, &e);
            else
                QCoreApplication::sendEvent(target->focusWidget() ? target->focusWidget() : target, &e);
            sending_ = wasSending;
            modalAtSend_ = wasModal;
        }
    }

    std::vector<Keeping> keeping_;
    std::deque<Kept> queue_;
    QTimer pump_;
    QElapsedTimer waiting_;
    bool sending_ = false;
    QPointer<QWidget> modalAtSend_;
    QPointer<QWidget> message_; // the message last shown, and since when
    QElapsedTimer messageShown_;
    qint64 lastTyped_ = 0;
    bool inBurst_ = false;
    bool quiet_ = true;       // no key dropped since the last one taken
    std::set<int> swallowed_; // keys whose press was dropped: their release goes too
    Sighting lastSighting_;
    BlockedWindowKeys blocked_{*this};
};

bool BlockedWindowKeys::sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event)
{
    if (event->type == QWindowSystemInterfacePrivate::Key) {
        auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(event);
        QWindow* window = key->nullWindow() ? QGuiApplication::focusWindow() : key->window.data();
        if (window && QWindowPrivate::get(window)->blockedByModalWindow &&
            (key->keyType == QEvent::KeyPress || key->keyType == QEvent::KeyRelease) &&
            keeper_.takeForModal(*key, window))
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
