#include "widgets/KeptKeys.h"

#include "widgets/QtMessages.h"
#include "widgets/WindowSystemFocus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <private/qwindow_p.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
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
constexpr int kAwayPollMs = 50; // how often kept keys look whether the cashier is back
// Every window's exit key: kept for a window whose close was already asked, it is carried out
// when the window closes, and is no key lost.
constexpr int kExitKey = Qt::Key_F12;

bool isMessage(const QWidget* window)
{
    return NoCodeGuard::isMessage(window);
}

// The widget a key for `watched` goes to: the widget itself, or the focus of the window it came to;
// for a finder's list that hands its typing to a search box, that box.
QWidget* receiverOf(QObject* watched, QWidget* window)
{
    QWidget* to = watched->isWidgetType() && watched != window ? static_cast<QWidget*>(watched) : window->focusWidget();
    QWidget* box = to ? qobject_cast<QWidget*>(to->property("kiostraTypingBox").value<QObject*>()) : nullptr;
    return box ? box : to;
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
// Each key is judged once (KeyJudge), guarded where it has no place (NoCodeGuard), and kept here.
class KeyKeeper : public QObject {
public:
    explicit KeyKeeper(QObject* application) : QObject(application), judge_(KeyRepeatDelayMs())
    {
        setObjectName(QStringLiteral("kiostraKeyKeeper"));
        pump_.setSingleShot(true);
        connect(&pump_, &QTimer::timeout, this, [this] { deliverKept(); });
        qApp->installEventFilter(this);
        HearKeysAnywhere([this](bool press, quint32 scanCode, qint64 time) {
            if (press)
                judge_.pressedAnywhere(scanCode, time);
            else
                judge_.releasedAnywhere(scanCode, time);
        });
        HearKeysDelivered(
            [this](bool press, quint32 scanCode, qint64 time) { judge_.delivered(press, scanCode, time); });
        TakeKeysOfWindowsGone([this] { return windowTakingKeysOfWindowsGone(); });
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (QWidget* window = focus ? windowOf(focus) : nullptr)
                keyboardWindow_ = window;
        });
    }

    // A window closed and gone before the window manager gave the keyboard on: the keys the window
    // system still sends it were typed for the window that has the keyboard now, a modal one
    // first, else the one under it (the window the program last gave the keyboard).
    QWindow* windowTakingKeysOfWindowsGone() const
    {
        QWidget* const to = windowWithKeyboard();
        return to ? to->windowHandle() : nullptr;
    }
    QWidget* windowWithKeyboard() const
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        return keyboardWindow_ && keyboardWindow_->isVisible() ? keyboardWindow_.data() : nullptr;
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
        const KeyFacts facts = factsOf(e);
        const KeyJudgement judged = judgeOnce(facts);
        if (isMessage(modal) || (!press && guard_.takeRelease(e.key))) {
            if (press) {
                guard_.drop(facts, judged.repeat());
                if (judged.codeCharacter)
                    NoCodeGuard::tellInMessage(modal);
            }
            return true;
        }
        QWidget* window = windowOf(addressed);
        keepKey(Kept(e, window ? window : modal, facts, judged));
        // Also while a kept key is being answered: the modal window it opened takes this key from
        // its own loop, where the pump may have found nothing to deliver yet.
        pump_.start(0);
        return true;
    }

    // The window system's keys are one stream: while the program is still answering a key (its
    // handler runs the events meanwhile: a print, a window opening or closing), or keys wait for
    // their turn, a key the window system hands over waits behind them, whatever it is addressed
    // to. Only a window the program opened meanwhile (the payment dialog after F10, a message)
    // takes keys at once, as its own; a message's are the guard's.
    bool takeInTurn(const QWindowSystemInterfacePrivate::KeyEvent& e, QWindow* addressed)
    {
        QWidget* const modal = QApplication::activeModalWidget();
        if (endingWith_ || (modal && isMessage(modal)) || QApplication::activePopupWidget())
            return false;
        if (!answering() && !(keeping_.empty() && waitingPress()))
            return false;
        if (addressed && !addressed->isVisible() && takeForHidden(e, addressed))
            return true;
        QWidget* window = addressed ? windowOf(addressed) : nullptr;
        if (!window || !window->isVisible())
            window = windowWithKeyboard();
        if (!window)
            return false;
        const KeyFacts facts = factsOf(e);
        keepKey(Kept(e, window, facts, judgeOnce(facts)));
        pump_.start(0);
        return true;
    }

    // Every key the window system hands over is judged as it comes, whatever takes it then (a
    // shortcut takes a key before any window sees it).
    void sight(const QWindowSystemInterfacePrivate::KeyEvent& e) { judgeOnce(factsOf(e)); }

    // The program answers a key from here until `answered`: keys that come meanwhile for the
    // windows then on the screen wait for it.
    void answering(QWidget* modal) { answering_.push_back(modal); }
    void answered()
    {
        answering_.pop_back();
        if (!queue_.empty() && !answering())
            pump_.start(0);
    }
    // Still answering a key, with no window opened since that takes keys of its own.
    bool answering() const
    {
        return !answering_.empty() && !QApplication::activePopupWidget() &&
            QApplication::activeModalWidget() == answering_.back().data();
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
        const KeyFacts facts = factsOf(e);
        const KeyJudgement judged = judgeOnce(facts);
        // The release of a key pressed while the window showed goes where its press went.
        if (e.keyType == QEvent::KeyRelease && !handedOver_.count(e.key))
            return guard_.takeRelease(e.key);
        handedOver_.erase(e.key);
        if (e.keyType == QEvent::KeyPress)
            handedOver_.insert(e.key);
        keepKey(Kept(e, under, facts, judged));
        pump_.start(0);
        return true;
    }

    // A window with the keyboard goes from the screen (a finder, the payment dialog, a message):
    // the window beneath it takes the keyboard before the window system unmaps it, so that no key
    // typed meanwhile goes to a window gone, or to none while the window manager is late.
    void handKeyboardOnFrom(QWindow* closing)
    {
        QWidget* const window = windowOf(closing);
        QPointer<QWidget> over;
        if (const auto shown = shownOver_.find(window); shown != shownOver_.end()) {
            over = shown->second;
            shownOver_.erase(shown);
        }
        if (closing != QGuiApplication::focusWindow())
            return;
        // A window of no window's (a message) goes back to the one it showed over: left to the
        // window manager, the keyboard may go to another till's window, or the one under the
        // pointer.
        QWidget* const under = window && window->parentWidget() ? window->parentWidget()->window() : over.data();
        if (!under || !under->isVisible() || !under->windowHandle())
            return;
        keyboardWindow_ = under;
        // Stamped with the last key's time: a window another till brought forward after it keeps
        // the keyboard.
        GiveKeyboardTo(under->windowHandle(), ulong(lastSighting_.time));
    }

    // A window of no window's shows: the window that had the keyboard then takes it back when it
    // goes.
    void noteShownOver(QWidget* shown)
    {
        if (!shown->isWindow())
            return;
        shownOver_.erase(shown); // another window's once at the same address
        if (shown->parentWidget() || shown->windowType() == Qt::Popup || shown->windowType() == Qt::ToolTip)
            return;
        // Qt may still take a message answered a moment ago for the active window: it is gone
        // from the screen, and the window it gave the keyboard back to is the one shown over.
        QWidget* over = QApplication::activeWindow();
        if (!over || over == shown || !over->isVisible())
            over = keyboardWindow_;
        if (over && over != shown && over->isVisible())
            shownOver_[shown] = over;
    }

    // A window of no window's (a message) is the window manager's dialog of the window it shows
    // over: brought forward, that window gives it the keyboard. The X server's window is not
    // mapped yet.
    void showAsDialogOfWindowUnder(QWidget* shown)
    {
        const auto over = shownOver_.find(shown);
        QWindow* const handle = shown->windowHandle();
        if (over == shownOver_.end() || !over->second || !handle || handle->transientParent())
            return;
        handle->setTransientParent(over->second->windowHandle());
    }

    // A message shows: the keys kept or waiting for delivery are not for it.
    bool dropForMessage()
    {
        // No reordering of the application's filters here: a message may show from inside one of
        // them, and Qt would run the filters after it again for the same event.
        bool cut = false;
        for (const TypedCode& c : typedCodes_)
            if (c.window && c.window->isVisible() && c.drop())
                cut = true;
        if (!dropQueue() && !cut)
            return false;
        Beep();
        return true;
    }

    void dropsTypedCode(QWidget* window, std::function<bool()> drop)
    {
        typedCodes_.erase(std::remove_if(typedCodes_.begin(), typedCodes_.end(),
                                         [window](const TypedCode& c) { return !c.window || c.window == window; }),
                          typedCodes_.end());
        if (drop)
            typedCodes_.push_back({window, std::move(drop)});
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

    // `closes`: the window closes as was asked before these keys; its exit key among them is
    // carried out by that close.
    bool dropNow(QWidget* window, bool closes)
    {
        if (!keepingFor(window) || !dropQueue(closes ? kExitKey : 0))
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
        // A window being hidden is deactivated while the window system still shows it: the
        // keyboard is handed on then, before the window manager gives it to a window of its
        // choice (another till's) once this one is unmapped.
        if (type == QEvent::WindowDeactivate && watched->isWidgetType()) {
            auto* const window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->testAttribute(Qt::WA_WState_Hidden) && window->windowHandle())
                handKeyboardOnFrom(window->windowHandle());
            return false;
        }
        if (type == QEvent::Show && watched->isWidgetType()) {
            noteShownOver(static_cast<QWidget*>(watched));
            showAsDialogOfWindowUnder(static_cast<QWidget*>(watched));
        }
        if (type == QEvent::Show && watched->isWidgetType() && isMessage(static_cast<QWidget*>(watched))) {
            guard_.messageShown(static_cast<QWidget*>(watched));
            return false;
        }
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous())
            return false; // what the program sends itself, kept keys delivered among them, goes on
        QWidget* window = windowOf(watched);
        if (!window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const KeyFacts facts{type,
                             key->key(),
                             key->modifiers(),
                             key->text(),
                             qint64(key->timestamp()),
                             key->isAutoRepeat(),
                             key->nativeScanCode()};
        // A key comes to the window system's window first and then to the widget with the focus:
        // it is judged once, and each time goes on as judged.
        const KeyJudgement judged = judgeOnce(facts);
        if (endingWith_ && !isMessage(window)) {
            // The program ends: nothing typed now is taken, and the cashier hears it.
            if (type == QEvent::KeyPress)
                guard_.drop(facts, judged.repeat());
            return true;
        }
        if (NoCodeGuard::takesNoCode(window))
            return guard_.guard(window, receiverOf(watched, window), facts, judged);
        if (Keeping* k = keepingFor(window)) {
            if (k->dropping)
                k->droppedSince = true;
            else
                keepKey(Kept(*key, window, judged));
            return true;
        }
        // Releases alone left over (their presses went, their window closed meanwhile) hold no
        // key back: a window opened later at the same address is not theirs.
        if (keeping_.empty() && !waitingPress())
            queue_.clear();
        // Typed while the kept keys are being delivered: after them.
        if (keeping_.empty() && !queue_.empty()) {
            keepKey(Kept(*key, window, judged));
            pump_.start(0);
            return true;
        }
        if (guard_.guard(window, receiverOf(watched, window), facts, judged))
            return true;
        if (key->isAutoRepeat() == judged.repeat())
            return false;
        // Qt judged the repeat otherwise: the key goes on as the judge has it.
        QKeyEvent asJudged(type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), judged.repeat(), key->count());
        asJudged.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(watched, &asJudged);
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
        Kept(const QKeyEvent& e, QWidget* w, const KeyJudgement& j)
                : window(w), origin(w), judged(j), type(e.type()), key(e.key()), modifiers(e.modifiers()),
                  text(e.text()), count(ushort(e.count())), scanCode(e.nativeScanCode()),
                  virtualKey(e.nativeVirtualKey()), nativeModifiers(e.nativeModifiers()),
                  timestamp(qint64(e.timestamp()))
        {}
        Kept(const QWindowSystemInterfacePrivate::KeyEvent& e, QWidget* w, const KeyFacts& f, const KeyJudgement& j)
                : window(w), origin(w), judged(j), type(f.type), key(f.key), modifiers(f.modifiers), text(f.text),
                  count(e.repeatCount), scanCode(e.nativeScanCode), virtualKey(e.nativeVirtualKey),
                  nativeModifiers(e.nativeModifiers), timestamp(f.timestamp)
        {}
        KeyFacts facts() const { return {type, key, modifiers, text, timestamp, judged.repeat(), scanCode}; }
        QPointer<QWidget> window;
        const QWidget* origin; // the window typed into, also once it is gone
        KeyJudgement judged;   // as judged when typed, for the window it goes to too
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        ushort count;
        quint32 scanCode, virtualKey, nativeModifiers;
        qint64 timestamp;
    };

    struct Sighting {
        QEvent::Type type = QEvent::None;
        int key = 0;
        qint64 time = 0;
        bool operator==(const Sighting&) const = default;
    };

    static KeyFacts factsOf(const QWindowSystemInterfacePrivate::KeyEvent& e)
    {
        return {e.keyType, e.key, e.modifiers, e.unicode, qint64(e.timestamp), e.repeat, e.nativeScanCode};
    }

    // The judge sees each key the window system hands over once, wherever the keeper meets it.
    KeyJudgement judgeOnce(const KeyFacts& facts)
    {
        const Sighting sighting{facts.type, facts.key, facts.timestamp};
        if (sighting == lastSighting_)
            return lastJudged_;
        lastSighting_ = sighting;
        lastJudged_ = judge_.judge(facts);
        if (lastJudged_.pressLost)
            cutCode(facts);
        return lastJudged_;
    }

    void keepKey(Kept k) { queue_.push_back(std::move(k)); }

    // A key of the code being typed never came: what came of that code is dropped, the keys
    // waiting here and what a box holds, and the rest of it goes when it comes.
    void cutCode(const KeyFacts& release)
    {
        while (!queue_.empty() && (queue_.back().judged.codeCharacter || IsModifierKey(queue_.back().key)))
            queue_.pop_back();
        for (const TypedCode& c : typedCodes_)
            if (c.window && c.window->isVisible())
                c.drop();
        guard_.cutCode(release);
    }

    bool waitingPress() const
    {
        return std::any_of(queue_.begin(), queue_.end(), [](const Kept& k) { return k.type == QEvent::KeyPress; });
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
    // manager's Alt+F4), a release alone, or `carriedOut` (a key whose act is done all the same)
    // typed nothing to be told of.
    bool dropQueue(int carriedOut = 0)
    {
        const bool any = std::any_of(queue_.begin(), queue_.end(), [carriedOut](const Kept& k) {
            return k.type == QEvent::KeyPress && !IsModifierKey(k.key) &&
                !(k.key == carriedOut && !(k.modifiers & ~Qt::KeypadModifier));
        });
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
        if (answering())
            return; // the program lets events run while it answers a key: the next waits for it
        if (!queue_.empty() && KeyboardWithAnotherProgram()) {
            // The cashier has turned to another till: what the keys typed here would open (the
            // payment dialog, a finder) would take that till's keyboard. They wait for the cashier
            // to come back.
            pump_.start(kAwayPollMs);
            return;
        }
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
                    NoCodeGuard::tellInMessage(target);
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
            // the window a key handed the keyboard back to (a shortcut of it acts only then), also
            // with keys typed for it before the window it closed opened.
            const bool waitForKeyboard =
                target == modal || queue_.front().origin == closedByKey_ || (handedTo_ && target == handedTo_);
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
            QKeyEvent e(k.type, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text,
                        k.judged.repeat(), k.count);
            e.setTimestamp(ulong(k.timestamp));
            const bool wasSending = sending_;
            sending_ = true;
            answering(modal);
            const QPointer<QWidget> sentTo = target;
            const QWidget* const sentToWindow = target;
            const QPointer<QWidget> under =
                target->parentWidget() ? target->parentWidget()->window() : QApplication::activeWindow();
            QWindow* const handle = target->windowHandle();
            // As the window system's key goes: a shortcut of the window first (a button's
            // access key), only once the window has the keyboard.
            const bool shortcut = k.type == QEvent::KeyPress && handle && target->isActiveWindow() &&
                QWindowSystemInterface::handleShortcutEvent(handle, ulong(k.timestamp), k.key, k.modifiers, k.scanCode,
                                                            k.virtualKey, k.nativeModifiers, k.text, k.judged.repeat(),
                                                            k.count);
            if (!shortcut && handle)
                QCoreApplication::sendEvent(handle, &e);
            else if (!shortcut)
                QCoreApplication::sendEvent(target->focusWidget() ? target->focusWidget() : target, &e);
            if (k.type == QEvent::KeyPress && (!sentTo || !sentTo->isVisible())) {
                // The key closed its window (F12, a finder's Escape or Enter): the keys typed
                // after it, into that window or after it went, go where it left.
                closedByKey_ = sentToWindow == modal ? sentToWindow : k.origin;
                handedTo_ = under;
                // As a window manager gives the window beneath the keyboard: its shortcuts act
                // only once it has it. Straight, as the closing window would hand it on: a request
                // to the window manager could come after the cashier brought another till forward,
                // and take its keyboard.
                if (under && !QApplication::activeWindow() && under->windowHandle())
                    GiveKeyboardTo(under->windowHandle(), ulong(k.timestamp));
            }
            sending_ = wasSending;
            answered();
        }
    }

    // A kept key for a window that takes no code, or a box that takes no scan, opened by a key
    // before it (the drawer after Alt+8): guarded as if typed there then.
    bool guardKept(QWidget* window, const Kept& k)
    {
        return guard_.guard(window, window->focusWidget(), k.facts(), k.judged);
    }

    struct TypedCode {
        QPointer<QWidget> window;
        std::function<bool()> drop;
    };

    std::vector<Keeping> keeping_;
    std::vector<TypedCode> typedCodes_; // boxes whose code a message drops
    std::deque<Kept> queue_;
    QTimer pump_;
    QElapsedTimer waiting_;
    bool sending_ = false;
    std::vector<QPointer<QWidget>> answering_; // keys the program answers, each with the modal window up then
    const QWidget* closedByKey_ = nullptr;     // a window a kept key closed, and where it left
    QPointer<QWidget> handedTo_;
    QPointer<QWidget> keyboardWindow_;                      // the window that had the keyboard last, or was given it
    std::map<const QWidget*, QPointer<QWidget>> shownOver_; // windows of no window's, and what they showed over
    QPointer<QWidget> endingWith_;                          // the program ends with this window: nothing typed is taken
    std::set<int> handedOver_;                              // keys whose press a hidden window's window under it took
    KeyJudge judge_;
    Sighting lastSighting_;
    KeyJudgement lastJudged_;
    NoCodeGuard guard_;
    BlockedWindowKeys blocked_{*this};
};

bool BlockedWindowKeys::sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event)
{
    if (event->type == QWindowSystemInterfacePrivate::Key) {
        auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(event);
        QWindow* window = key->nullWindow() ? QGuiApplication::focusWindow() : key->window.data();
        const bool pressOrRelease = key->keyType == QEvent::KeyPress || key->keyType == QEvent::KeyRelease;
        // No window has the keyboard (the window manager has yet to give it back after a window
        // closed): Qt would drop the key unseen. The window the keyboard goes back to takes it.
        if (!window && pressOrRelease) {
            window = keeper_.windowTakingKeysOfWindowsGone();
            key->window = window;
        }
        if (pressOrRelease)
            keeper_.sight(*key);
        if (pressOrRelease && keeper_.takeInTurn(*key, window))
            return true;
        if (window && pressOrRelease && QWindowPrivate::get(window)->blockedByModalWindow &&
            keeper_.takeForModal(*key, window))
            return true;
        if (window && pressOrRelease && !window->isVisible() && keeper_.takeForHidden(*key, window))
            return true;
        if (pressOrRelease) {
            keeper_.answering(QApplication::activeModalWidget());
            const bool handled = QWindowSystemEventHandler::sendEvent(event);
            keeper_.answered();
            return handled;
        }
    }
    return QWindowSystemEventHandler::sendEvent(event);
}

} // namespace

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
    return keeper && window && keeper->dropNow(window, false);
}

bool DropKeptKeysAndTell(QWidget* window, bool windowCloses)
{
    KeyKeeper* keeper = KeyKeeper::of(false);
    if (!keeper || !window || !keeper->dropNow(window, windowCloses))
        return false;
    KeyKeeper::of(false)->tellNotKept();
    return true;
}

void DropsTypedCodeForMessages(QWidget* window, std::function<bool()> drop)
{
    if (KeyKeeper* keeper = KeyKeeper::of(true))
        keeper->dropsTypedCode(window, std::move(drop));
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
