#pragma once
// Keys the window system hands over in one go, as when they were typed faster than the program
// took them: each goes as the window system delivers it (to the window's focus widget, or to the
// window itself when it has none), and nothing the program posted meanwhile runs between them
// (QTest's own key clicks would run it after each key).
#include <QString>
#include <QTest>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <vector>

namespace kiostra::test {

struct HandedKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

inline void HandOverKeys(QWidget* window, const std::vector<HandedKey>& keys)
{
    QWindow* handle = window->window()->windowHandle();
    for (const HandedKey& k : keys) {
        qt_handleKeyEvent(handle, QEvent::KeyPress, k.key, k.modifiers, k.text);
        qt_handleKeyEvent(handle, QEvent::KeyRelease, k.key, k.modifiers, k.text);
    }
}

// The same queued, as a real window system hands keys over: for the program's next look at its
// events, through its handler of the window system's events. Only that way do keys for a window
// a modal window blocks reach the program (handed over at once, Qt drops them unseen).
inline void QueueKeys(QWidget* window, const std::vector<HandedKey>& keys)
{
    QWindow* handle = window->window()->windowHandle();
    for (const HandedKey& k : keys)
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(handle, type, k.key,
                                                                                                 k.modifiers, k.text);
}

// Keys at the pace given by the window system's time of each: `gapsMs[i]` between the presses of
// keys i and i + 1, each key let go 25 ms after its press (a shorter gap rolls the keys over: the
// next is pressed before the one before is let go). Each press and release is handed over at its
// time, with the program running its events between them.
inline void HandOverAtPace(QWidget* window, const std::vector<HandedKey>& keys, const std::vector<int>& gapsMs)
{
    constexpr qint64 kStrokeMs = 25;
    struct Stroke {
        qint64 time;
        QEvent::Type type;
        HandedKey key;
    };
    std::vector<Stroke> strokes;
    qint64 time = QWindowSystemInterfacePrivate::eventTime.elapsed();
    for (size_t i = 0; i < keys.size(); ++i) {
        strokes.push_back({time, QEvent::KeyPress, keys[i]});
        strokes.push_back({time + kStrokeMs, QEvent::KeyRelease, keys[i]});
        if (i + 1 < keys.size())
            time += gapsMs.at(i);
    }
    std::stable_sort(strokes.begin(), strokes.end(), [](const Stroke& a, const Stroke& b) { return a.time < b.time; });
    const QPointer<QWindow> handle = window->window()->windowHandle();
    for (size_t i = 0; i < strokes.size() && handle; ++i) {
        if (i > 0 && strokes[i].time > strokes[i - 1].time)
            QTest::qWait(int(strokes[i].time - strokes[i - 1].time));
        const Stroke& s = strokes[i];
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
            handle, ulong(s.time), s.type, s.key.key, s.key.modifiers, s.key.text);
    }
}

// Text typed at a pace (HandOverAtPace) where a person types but a scan has no place: what it
// must leave there is the whole text as typed, or (`typedStays` false, when it has a scan's
// shape) nothing of it and a word of why.
struct PacedTyping {
    const char* name;
    QString typed; // "\r" for Enter
    std::vector<int> gapsMs;
    bool typedStays;
};

// The keys of typed text, "\r" for Enter; a letter beyond ASCII (Greek) with the key of its capital.
inline std::vector<HandedKey> TypedKeys(const QString& typed)
{
    std::vector<HandedKey> keys;
    for (const QChar c : typed) {
        if (c == u'\r')
            keys.push_back({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
        else
            keys.push_back({c.unicode() < 0x80 ? QTest::asciiToKey(c.toLatin1()) : int(c.toUpper().unicode()),
                            Qt::NoModifier, QString(c)});
    }
    return keys;
}

// Text typed at `paceMs` a key (HandOverAtPace), then Enter `enterAfterMs` after its last key.
inline void TypeThenEnter(QWidget* window, const QString& typed, int paceMs, int enterAfterMs)
{
    std::vector<int> gaps(size_t(std::max<qsizetype>(typed.size() - 1, 0)), paceMs);
    gaps.push_back(enterAfterMs);
    HandOverAtPace(window, TypedKeys(typed + u'\r'), gaps);
}

inline void HandOverKeys(QWidget* window, const QString& typed)
{
    HandOverKeys(window, TypedKeys(typed));
}

} // namespace kiostra::test
