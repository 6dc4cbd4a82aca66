#pragma once
// What a key is, judged from the window system's facts of it alone (press or release, key, text,
// time stamp, the window system's repeat flag), with no window in it:
// - a held key's repeat: only what the window system repeats. A key still down is repeated first
//   after the window system's repeat delay, then at its rate; the X server may send each repeat as
//   a release and a press at one time. A press off that schedule is a person's, whatever the flag
//   says: keys sent a millisecond apart, or a key pressed again after its release went with a
//   window that closed on its press (a release that never came is no repeat);
// - otherwise by its time after the key pressed before it: sent at the same time, at a scanner's
//   pace (a burst), or a person's.
// A person typing faster than a scanner (35 ms a key, rolled-over keys) is a burst here: what a
// burst means is for the window it goes to.
#include <QEvent>
#include <QString>

#include <deque>
#include <map>

namespace kiostra {

// The window system's facts of one key.
struct KeyFacts {
    QEvent::Type type = QEvent::KeyPress; // KeyPress or KeyRelease
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    qint64 timestamp = 0;       // the window system's time of the key, in ms; 0 when unknown
    bool flaggedRepeat = false; // the window system (or Qt) calls it a repeat
    quint32 scanCode = 0;       // the window system's code of the key itself (0: unknown)
};

// What a key is.
enum class KeyKind {
    Person, // a press at a person's pace, a release, or a key of unknown time
    Burst,  // pressed at a scanner's pace after the key before it
    AtOnce, // pressed at the very time of the key before it
    Repeat, // a held key's repeat (its press, or the release the X server sends with it)
};

struct KeyJudgement {
    KeyKind kind = KeyKind::Person;
    bool codeCharacter = false; // a character of a code: it types, and acts on no window
    bool followsCode = false;   // pressed right after a code's last character, no key between
    // A key of the code being typed never came: a code's character or its end (Enter, Tab) let
    // go, its press never seen, or a press the window system made before this one and sent to no
    // window of the program (the keyboard between two of its windows). The code is cut.
    bool pressLost = false;
    bool repeat() const { return kind == KeyKind::Repeat; }
    // At a scanner's pace, or no person's gap at all.
    bool burst() const { return kind == KeyKind::Burst || kind == KeyKind::AtOnce; }
};

// A character of a code (typed or scanned), not a key that acts on a window.
bool IsCodeCharacter(const QString& text, Qt::KeyboardModifiers modifiers);

class KeyJudge {
public:
    // The X server's delay unless set otherwise.
    static constexpr qint64 kDefaultRepeatDelayMs = 660;
    // Keys this close together come from a scanner, or were typed ahead of the screen.
    static constexpr qint64 kScanGapMs = 40;
    // A key this soon after a code's last character ends that code.
    static constexpr qint64 kCodeEndMs = 1000;

    explicit KeyJudge(qint64 repeatDelayMs = kDefaultRepeatDelayMs) : repeatDelayMs_(repeatDelayMs) {}

    // Each key once, in the order the window system sent them.
    KeyJudgement judge(const KeyFacts& key);
    // The window system let the key of `scanCode` go at `time`, whatever window it sent that to
    // (one the program no longer has among them): a press of it after that is no repeat.
    void releasedAnywhere(quint32 scanCode, qint64 time);
    // The window system pressed the key of `scanCode` at `time`, whatever window it sent that to:
    // one the program never got, while a code is typed or right before its first character at a
    // scanner's pace, cuts that code.
    void pressedAnywhere(quint32 scanCode, qint64 time);
    // The window system sent the program the key of `scanCode` at `time`: got, even when no key
    // event came of it (an accent's key and the letter it is composed with).
    void delivered(bool press, quint32 scanCode, qint64 time);

private:
    bool judgeRepeat(const KeyFacts& key);
    bool lostSinceCode(const KeyFacts& key);
    bool onSchedule(qint64 time, qint64 since, qint64 last, int repeats, bool atRelease) const;

    struct Down {
        qint64 since = 0; // its first press
        qint64 last = 0;  // its last press, a repeat's included
        int repeats = 0;
        qint64 repeatRelease = -1; // a repeat's release, which the X server sends with its press
        quint32 scanCode = 0;
    };
    struct Released {
        int key = 0;
        qint64 time = -1;
        Down down;
    };
    qint64 repeatDelayMs_;
    std::map<int, Down> down_;                               // pressed and not released
    std::map<quint32, std::deque<qint64>> releasedAnywhere_; // by scan code: the last releases the window system made
    struct Pressed {
        quint32 scanCode = 0;
        qint64 time = 0;
        bool got = false; // the program got the press too
    };
    std::deque<Pressed> pressedAnywhere_; // the last presses the window system made
    std::map<int, int> unreleased_;       // by key: presses seen and not yet let go
    // By scan code: the last presses (true) and releases the window system sent the program.
    std::map<quint32, std::deque<std::pair<bool, qint64>>> delivered_;
    bool pressDelivered(quint32 scanCode, qint64 releaseTime) const;
    Released lastRelease_;
    qint64 lastPressed_ = 0;
    qint64 lastCodeCharacter_ = 0; // the key pressed last, when it was a code's character
};

} // namespace kiostra
