#include "shell/CloseWaitNote.h"

#include "platform/StoreFileSharing.h"
#include "platform/Text.h"
#include "widgets/KeptKeys.h"
#include "widgets/WindowHelpers.h"
#include "widgets/WindowSystemFocus.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace kiostra::shell {

namespace {

// A note once on screen stays at least this long, so that a wait that ends just after it showed
// does not flash it.
constexpr auto kNoteShownAtLeast = std::chrono::milliseconds(700);

// While the close waits, the program's windows are shut or being destroyed, and the note is all
// it shows: whatever the user types or clicks on any of them is taken by nobody. A key is dropped
// with the program's sound, so that a scan typed there is heard, never lost in silence; nothing
// reaches a window half taken apart, and the note cannot be closed. A click on the note gives it
// the keyboard, as the user asked: what is typed next is heard here, not taken by another till.
class NothingTakesInput : public QObject {
public:
    explicit NothingTakesInput(QWidget* note) : note_(note) { qApp->installEventFilter(this); }
    ~NothingTakesInput() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A key is seen once by its window and once by the widget it is sent on to.
            if (!key->isAutoRepeat() && !IsModifierKey(key->key()) && watched->isWindowType())
                Beep();
            return true;
        }
        case QEvent::ShortcutOverride: event->accept(); return true;
        case QEvent::Close:
            if (watched != note_ && watched != note_->windowHandle())
                return false;
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
            if (watched == note_ || watched == note_->windowHandle())
                TakeKeyboardForClick(note_->windowHandle(), static_cast<QMouseEvent*>(event)->timestamp());
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease: return true;
        default: return false;
        }
    }

private:
    QWidget* note_;
};

struct Note {
    std::unique_ptr<QLabel> label;
    std::unique_ptr<NothingTakesInput> guard;
    std::chrono::steady_clock::time_point shown;
};

// Where the till's window that last had the keyboard stood: its windows are shut or gone by the
// time the note shows, and the note takes their place rather than the middle of the screen, where
// another till's window may be.
struct LastPlace {
    QPointer<QWindow> window;
    QRect frame;
    QRect now() const { return window ? window->frameGeometry() : frame; }
};

// The note at the till's own last place, whole on its screen; centred where the till showed nothing.
void placeAt(QLabel& label, const QRect& place)
{
    if (!place.isValid()) {
        CentreFormWhenShown(&label);
        return;
    }
    label.adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    const QRect area = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint at = place.topLeft();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - label.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - label.height())));
    label.move(at);
}

} // namespace

void showCloseWaits()
{
    auto last = std::make_shared<LastPlace>();
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [last](QWindow* window) {
        if (last->window)
            last->frame = last->window->frameGeometry();
        if (window && window->objectName() != QLatin1String("CloseWaitWindow"))
            last->window = window;
    });
    storefile::closeWaitNote() = [note = std::make_shared<Note>(), last](const std::string& text) {
        if (!qApp || QThread::currentThread() != qApp->thread())
            return;
        if (text.empty()) {
            if (!note->label)
                return;
            const auto left = note->shown + kNoteShownAtLeast - std::chrono::steady_clock::now();
            if (left > std::chrono::steady_clock::duration::zero()) {
                QEventLoop stay;
                QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(left), Qt::PreciseTimer, &stay,
                                   &QEventLoop::quit);
                stay.exec();
            }
            note->label.reset();
            note->guard.reset();
            return;
        }
        if (!note->label) {
            // A plain window of the till's own, below whatever the user brings forward (another
            // till's sales window), that takes the keyboard only from a click on it.
            auto label = std::make_unique<QLabel>(nullptr, Qt::Window);
            label->setObjectName("CloseWait");
            label->setWindowTitle(QStringLiteral("Kiostra"));
            label->setAttribute(Qt::WA_ShowWithoutActivating);
            label->setWordWrap(true);
            label->setFont(QFont("Arial", 12));
            label->setMargin(16);
            label->setFixedWidth(520);
            std::string shown = text;
            for (char& c : shown)
                if (c == '\r')
                    c = '\n';
            label->setText(qs(shown));
            note->guard = std::make_unique<NothingTakesInput>(label.get());
            label->createWinId();
            label->windowHandle()->setObjectName("CloseWaitWindow");
            placeAt(*label, last->now());
            label->show();
            // Opened below every window on the screen: never over another till's.
            label->lower();
            note->label = std::move(label);
            note->shown = std::chrono::steady_clock::now();
        }
        // The program's own windows are shut or wait with the close: only the note is painted,
        // and what is typed meanwhile is heard and dropped.
        QCoreApplication::processEvents();
    };
}

} // namespace kiostra::shell
