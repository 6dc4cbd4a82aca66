#include "widgets/KeptKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <vector>

namespace kiostra {

namespace {

// How long a window that a kept key opened (the payment dialog after F10) may take to get the
// keyboard from the window system before the keys after that key go to it all the same.
constexpr int kNewWindowWaitMs = 2000;

// One queue of the application's keys: keys are one stream, whatever window they are typed for.
class KeyKeeper : public QObject {
public:
    explicit KeyKeeper(QObject* application) : QObject(application)
    {
        setObjectName(QStringLiteral("kiostraKeyKeeper"));
        pump_.setSingleShot(true);
        connect(&pump_, &QTimer::timeout, this, [this] { deliverKept(); });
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
        // First of the application's filters, so that no filter of a window (F10, Enter) and
        // no change of a key on its way (the keypad's comma) sees a key before it is kept.
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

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
                QApplication::beep();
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
        QApplication::beep();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous())
            return false; // what the program sends itself, kept keys delivered among them, goes on
        QWidget* window = windowOf(watched);
        if (!window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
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
                : window(w), type(e.type()), key(e.key()), modifiers(e.modifiers()), text(e.text()),
                  autoRepeat(e.isAutoRepeat()), count(ushort(e.count())), scanCode(e.nativeScanCode()),
                  virtualKey(e.nativeVirtualKey()), nativeModifiers(e.nativeModifiers())
        {}
        QPointer<QWidget> window;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;
        quint32 scanCode, virtualKey, nativeModifiers;
    };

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
            if (queue_.empty()) {
                qApp->removeEventFilter(this);
                return;
            }
            QWidget* target = QApplication::activeModalWidget();
            if (target != modal)
                return;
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
};

} // namespace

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
    if (!DropKeptKeys(window_))
        return messages_.show(request);
    MessageRequest told = request;
    told.text += std::string("\r") + kTypedMeanwhileNotKept;
    return messages_.show(told);
}

} // namespace kiostra
