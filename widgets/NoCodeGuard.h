#pragma once
// What a window or box with no place for a code does with a judged key (KeyJudge.h).
// - A message or the drawer (`TakesNoScan` on the window), or a window whose key goes to a button
//   or to nothing (the main window), takes only a key pressed for it: a code's characters, typed
//   or scanned, and the key that ends the code (Enter or Tab right after it) are dropped with a
//   sound. Over a message so are a held key's repeats and keys that come before the message could
//   be read or at a scanner's pace; a message that drops a code says so in its text.
// - An action key (an F-key; Escape where no message is up) is never the end of a code.
// - A box where a person types but a scan has no place (`TakesNoScan` on the box: a date, a
//   finder's search) holds the characters that follow a person's at a scanner's pace. Several of
//   them ended by Enter at that pace are a scan: everything typed into the box since its keys last
//   paused is taken back out, never a part of it, the Enter is dropped with a sound, and the box
//   says why, its text selected so that typing it again replaces it. Fewer, or ended otherwise (a person's rolled-over keys), go into the box as typed.
// A dropped key's release goes with it, and each run of dropped keys is heard once.
#include "widgets/KeyJudge.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <set>
#include <vector>

class QWidget;

namespace kiostra {

// What a message adds when it dropped keys typed meanwhile.
inline constexpr const char* kTypedMeanwhileNotKept = "Ό,τι πληκτρολογήθηκε στο μεταξύ δεν κρατήθηκε.";
// What a box that takes no scan says when it took keys at a scanner's pace back out.
inline constexpr const char* kTypedAsScanNotKept =
    "Ό,τι πληκτρολογήθηκε ήρθε με ρυθμό σαρωτή και δεν κρατήθηκε. Πληκτρολογήστε το ξανά.";

// A window with no place for a code (the drawer): a code typed or scanned there is dropped with a
// sound, the key that ends it too, as over a message. Given a box where a person types but a scan
// has no place (a date), a scan typed there is taken back out of it and dropped with a sound.
void TakesNoScan(QWidget* windowOrBox);

// A modifier alone (Shift, Ctrl, Alt, the locks): it types nothing.
bool IsModifierKey(int key);

// The program's sound for keys it does not take; counted, so that a test hears it.
void Beep();
int BeepsSoFar();

class NoCodeGuard {
public:
    NoCodeGuard();
    NoCodeGuard(const NoCodeGuard&) = delete;
    NoCodeGuard& operator=(const NoCodeGuard&) = delete;

    static bool isMessage(const QWidget* window);
    // A message or a `TakesNoScan` window: what is typed there is never a choice or an answer.
    static bool takesNoCode(const QWidget* window);
    // A message that dropped a scan says so, once.
    static void tellInMessage(QWidget* window);

    // A message shows: no key is for it until it could be read.
    void messageShown(QWidget* message);
    // `key` typed into `window`, for its widget `to`: true when taken here (dropped or held).
    bool guard(QWidget* window, QWidget* to, const KeyFacts& key, const KeyJudgement& judged);
    // Dropped, with the sound of its run; its release goes with it, unless it is a repeat.
    void drop(const KeyFacts& key, bool repeat);
    // A code typed is cut at `release` (a key of it lost on its way): heard, and the rest of that
    // code is dropped wherever it goes.
    void cutCode(const KeyFacts& release);
    // The release of a key whose press was dropped here: true, once.
    bool takeRelease(int key) { return dropped_.erase(key) > 0; }

private:
    bool guardPress(QWidget* window, QWidget* to, const KeyFacts& key, const KeyJudgement& judged);
    bool guardBox(QWidget* box, const KeyFacts& key, const KeyJudgement& judged);
    void hold(const KeyFacts& key);
    void flushHeld();

    QPointer<QWidget> message_; // the message last shown, and since when
    QElapsedTimer messageShown_;
    QPointer<QWidget> codeWindow_; // where a code is being typed over a window taking no code
    qint64 lastCodeChar_ = 0;
    qint64 cutCodeAt_ = 0;  // the last character dropped of a code typed where it had no place
    QPointer<QWidget> box_; // the box typed into last, its text before its keys began, and when
    QString textBefore_;
    qint64 lastInBox_ = 0;
    std::vector<KeyFacts> held_;  // typed into it at a scanner's pace since, not yet judged
    QTimer holdTimer_;            // a burst that stops without its Enter was a person's
    bool droppedRunOpen_ = false; // the last key dropped was heard, and the run it began goes on
    qint64 lastDropped_ = 0;
    std::set<int> dropped_; // keys whose press was dropped: their release goes too
};

} // namespace kiostra
