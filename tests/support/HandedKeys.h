#pragma once
// Keys the window system hands over in one go, as when they were typed faster than the program
// took them: each goes as the window system delivers it (to the window's focus widget, or to the
// window itself when it has none), and nothing the program posted meanwhile runs between them
// (QTest's own key clicks would run it after each key).
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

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

// The keys of typed text, "\r" for Enter.
inline std::vector<HandedKey> TypedKeys(const QString& typed)
{
    std::vector<HandedKey> keys;
    for (const QChar c : typed)
        keys.push_back(c == u'\r' ? HandedKey{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")}
                                  : HandedKey{QTest::asciiToKey(c.toLatin1()), Qt::NoModifier, QString(c)});
    return keys;
}

inline void HandOverKeys(QWidget* window, const QString& typed)
{
    HandOverKeys(window, TypedKeys(typed));
}

} // namespace kiostra::test
